#include "check/sdf_check.h"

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

#include "check/sdf_check_report.h"
#include "check/vx_messages.h"
#include "sdf/sdf_file.h"

namespace {

// vx's messages on the header; without vx, a warning and no messages.
std::vector<VxMessage> vxMessages(const char* header) {
  std::vector<VxMessage> messages;
  std::string vx = findVx();
  std::string error = vx.empty() ? "no vx beside sdfdump or on PATH" : runVxOn(vx, header, messages);
  if (!error.empty()) {
    std::fprintf(stderr, "sdfdump: warning: %s: dropped members are reported without vx's messages\n", error.c_str());
  }
  return messages;
}

// Says on standard error, with the reason, why a header cannot be read; false
// for anything but a regular file (clang would wait on a FIFO for ever).
bool isRegularHeader(const char* path) {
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
  std::fprintf(stderr, "sdfdump: %s: %s\n", path, problem);
  return false;
}

// Parses the header with clang; false, after saying why, when it cannot.
bool parseHeader(const char* path, const std::vector<std::string>& options, CLayouts& layouts) {
  if (!isRegularHeader(path)) return false;
  std::string error = readCLayouts(path, options, layouts);
  if (error.empty()) return true;
  std::fprintf(stderr, "sdfdump: %s: %s\n", path, error.c_str());
  return false;
}

// The names of "unknown type name 'X'" errors, each once, in the order found.
std::vector<std::string> unknownTypeNames(const std::vector<std::string>& errors) {
  static const std::string marker = "unknown type name '";
  std::vector<std::string> names;
  for (const std::string& error : errors) {
    std::size_t at = error.find(marker);
    if (at == std::string::npos) continue;
    std::size_t start = at + marker.size();
    std::string name = error.substr(start, error.find('\'', start) - start);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// The words of the lines of a header that may define a type name: lines with
// "typedef", lines that begin with "}", and "#define" lines.
std::set<std::string> definingWords(const std::string& path) {
  std::set<std::string> words;
  std::ifstream stream(path, std::ios::binary);
  std::string line;
  while (std::getline(stream, line)) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    bool defining = line.find("typedef") != std::string::npos || line[first] == '}' ||
                    line.compare(first, 7, "#define") == 0;
    if (!defining) continue;
    std::string word;
    for (char c : line + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
      } else if (!word.empty()) {
        words.insert(word);
        word.clear();
      }
    }
  }
  return words;
}

// The other headers (*.h) of the header's directory that define the most of names, at most three.
std::vector<std::string> headersDefining(const std::string& header, const std::vector<std::string>& names) {
  std::size_t slash = header.rfind('/');
  std::string directory = slash == std::string::npos ? "." : header.substr(0, slash + 1);
  std::string own = slash == std::string::npos ? header : header.substr(slash + 1);
  std::vector<std::pair<std::size_t, std::string>> found;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return {};
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == own || name.size() < 3 || name.compare(name.size() - 2, 2, ".h") != 0) continue;
    std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    std::set<std::string> words = definingWords(path);
    std::size_t count = 0;
    for (const std::string& wanted : names) count += words.count(wanted);
    if (count > 0) found.emplace_back(count, name);
  }
  closedir(listing);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::string> out;
  for (std::size_t at = 0; at < found.size() && at < 3; ++at) out.push_back(found[at].second);
  return out;
}

// The first few of a list of names, joined with ", ", and "..." when there are more.
std::string someOf(const std::vector<std::string>& names, std::size_t most) {
  std::string out;
  for (std::size_t at = 0; at < names.size() && at < most; ++at) out += (at ? ", " : "") + names[at];
  return names.size() > most ? out + ", ..." : out;
}

// When clang found type names the header uses but does not define, says so,
// with the headers of its directory that define them: it likely needs one of
// them first.
void hintAtPrerequisites(const char* header, const std::vector<std::string>& errors) {
  std::vector<std::string> unknown = unknownTypeNames(errors);
  if (unknown.empty()) return;
  std::vector<std::string> defining = headersDefining(header, unknown);
  std::fprintf(stderr, "sdfdump: hint: the header uses %zu type name(s) that nothing before it defines (%s)",
               unknown.size(), someOf(unknown, 5).c_str());
  if (defining.empty()) {
    std::fprintf(stderr, ": it may need another header first (-- -include HEADER)\n");
  } else {
    std::fprintf(stderr, "; %s of its directory define%s some: it may need %s first (-- -include %s)\n",
                 someOf(defining, 3).c_str(), defining.size() == 1 ? "s" : "", defining.size() == 1 ? "it" : "one",
                 defining.front().c_str());
  }
}

// How many of clang's errors the check shows when it refuses a header.
constexpr std::size_t kErrorsShown = 5;

// Says that clang found errors in the header, shows the first ones and a hint
// where a prerequisite header seems to be missing.
void refuseHeaderWithErrors(const char* header, const std::vector<std::string>& errors) {
  std::fprintf(stderr,
               "sdfdump: %s: clang reports %zu error(s): the header must parse as C without errors "
               "(--allow-not-checkable checks it anyway)\n",
               header, errors.size());
  for (std::size_t at = 0; at < errors.size() && at < kErrorsShown; ++at) {
    std::fprintf(stderr, "  %s\n", errors[at].c_str());
  }
  if (errors.size() > kErrorsShown) std::fprintf(stderr, "  ... and %zu more\n", errors.size() - kErrorsShown);
  hintAtPrerequisites(header, errors);
}

// Warns of the errors clang found in the header: the records they touch come out not checkable.
void warnOfErrors(const char* header, const std::vector<std::string>& errors) {
  if (errors.empty()) return;
  std::fprintf(stderr, "sdfdump: %s: warning: clang reports %zu error(s), the first: %s\n", header, errors.size(),
               errors.front().c_str());
}

}  // namespace

bool loadHeaderLayouts(const char* path, const std::vector<std::string>& options, CLayouts& layouts) {
  if (!parseHeader(path, options, layouts)) return false;
  warnOfErrors(path, layouts.errors);
  return true;
}

int runCheckCommand(const char* sdfPath, const char* headerPath, const CheckCommand& command) {
  SdfFile file;
  CLayouts layouts;
  if (!loadSdf(sdfPath, file) || !parseHeader(headerPath, command.compilerOptions, layouts)) return 2;
  if (!layouts.errors.empty() && !command.allowNotCheckable) {
    refuseHeaderWithErrors(headerPath, layouts.errors);
    return 2;
  }
  warnOfErrors(headerPath, layouts.errors);
  std::vector<StructCheck> checks = checkLayouts(file, layouts, vxMessages(headerPath), command.selection);
  printText(command.json ? formatCheckJson(checks) : formatCheckText(checks));
  return checkStatus(checks, command.allowNotCheckable);
}
