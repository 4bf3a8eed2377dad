#include "check/check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "c/hints.h"
#include "check/report.h"
#include "check/vx_messages.h"
#include "programs/programs.h"
#include "sdf/file.h"

namespace {

// vx's messages on the header; without vx, a warning and no messages.
std::vector<VxMessage> vxMessagesOn(const char* header) {
  std::vector<VxMessage> messages;
  std::string vx = findProgram("vx");
  std::string error = vx.empty() ? "no vx beside sdfdump or on PATH" : runVxOn(vx, header, messages);
  if (!error.empty()) {
    std::fprintf(stderr, "sdfdump: warning: %s: dropped members are reported without vx's messages\n", error.c_str());
  }
  return messages;
}

// Says on messages, with the reason, why a header cannot be read; false
// for anything but a regular file (clang would wait on a FIFO for ever).
bool isRegularHeader(const char* path, std::FILE* messages) {
  struct stat status;
  const char* problem = nullptr;
  if (stat(path, &status) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    problem = "Is a directory";
  } else if (!S_ISREG(status.st_mode)) {
    problem = "not a regular file";
  }
  if (problem == nullptr) return true;
  std::fprintf(messages, "sdfdump: %s: %s\n", path, problem);
  return false;
}

// Parses the header with clang (knownFiles as readCLayouts takes them); false,
// after saying why on messages, when it cannot.
bool parseHeader(const char* path, const std::vector<std::string>& options, CLayouts& layouts, LayoutMode mode,
                 bool macros, std::FILE* messages, const std::vector<std::string>& knownFiles = {}) {
  if (!isRegularHeader(path, messages)) return false;
  std::string error = readCLayouts(path, options, layouts, mode, macros, knownFiles);
  if (error.empty()) return true;
  std::fprintf(messages, "sdfdump: %s: %s\n", path, error.c_str());
  return false;
}

// How many of clang's errors the check shows when it refuses a header.
constexpr std::size_t kErrorsShown = 5;

// Says that clang found errors in the header, shows the first ones and a hint
// where a prerequisite header seems to be missing.
void refuseHeaderWithErrors(const char* header, const std::vector<std::string>& errors, std::FILE* messages) {
  std::fprintf(messages,
               "sdfdump: %s: clang reports %zu error(s): the header must parse as C without errors "
               "(--allow-not-checkable checks it anyway)\n",
               header, errors.size());
  for (std::size_t at = 0; at < errors.size() && at < kErrorsShown; ++at) {
    std::fprintf(messages, "  %s\n", errors[at].c_str());
  }
  if (errors.size() > kErrorsShown) std::fprintf(messages, "  ... and %zu more\n", errors.size() - kErrorsShown);
  hintAtPrerequisites("sdfdump", header, errors, {}, messages);
}

// Warns of the errors clang found in the header: the records they touch come out not checkable.
void warnOfErrors(const char* header, const std::vector<std::string>& errors, std::FILE* messages) {
  if (errors.empty()) return;
  std::fprintf(messages, "sdfdump: %s: warning: clang reports %zu error(s), the first: %s\n", header, errors.size(),
               errors.front().c_str());
}

}  // namespace

bool loadHeaderLayouts(const char* path, const std::vector<std::string>& options, CLayouts& layouts,
                       LayoutMode mode, bool macros) {
  if (!parseHeader(path, options, layouts, mode, macros, stderr)) return false;
  warnOfErrors(path, layouts.errors, stderr);
  return true;
}

bool readCheckLayouts(const char* headerPath, const CheckCommand& command, CLayouts& layouts, std::FILE* messages) {
  return parseHeader(headerPath, command.compilerOptions, layouts, command.layout, false, messages, command.knownFiles);
}

bool admitHeaderErrors(const char* headerPath, const CLayouts& layouts, const CheckCommand& command, std::FILE* messages) {
  if (!layouts.errors.empty() && !command.allowNotCheckable) {
    refuseHeaderWithErrors(headerPath, layouts.errors, messages);
    return false;
  }
  warnOfErrors(headerPath, layouts.errors, messages);
  return true;
}

int checkAgainstLayouts(const SdfFile& file, const CLayouts& layouts, const std::vector<VxMessage>& vxMessages,
                        const CheckCommand& command, std::string& report) {
  std::vector<StructCheck> checks = checkLayouts(file, layouts, vxMessages, command.selection);
  CheckedLayout layout{layouts.mode, layouts.target};
  report = command.json ? formatCheckJson(checks, layout) : formatCheckText(checks, layout);
  return checkStatus(checks, command.allowNotCheckable);
}

int runCheckCommand(const char* sdfPath, const char* headerPath, const CheckCommand& command) {
  SdfFile file;
  CLayouts layouts;
  // The comparison reads the records and their names, none of the values' forms.
  if (!loadSdf(sdfPath, file, SdfFacts::names) || !readCheckLayouts(headerPath, command, layouts)) return 2;
  if (!admitHeaderErrors(headerPath, layouts, command)) return 2;
  std::string report;
  int status = checkAgainstLayouts(file, layouts, vxMessagesOn(headerPath), command, report);
  printText(report);
  return status;
}
