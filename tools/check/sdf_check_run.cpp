/*
 * Runs the layout check from two paths to an exit status. The structure file is loaded first, then
 * the header is parsed, and vx's messages are gathered once both have succeeded. The comparison
 * takes all three, and its results feed both the printed report and the status.
 */
#include "check/sdf_check.h"

#include <cstdio>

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

}  // namespace

bool loadHeaderLayouts(const char* path, const std::vector<std::string>& options, CLayouts& layouts) {
  std::string error = readCLayouts(path, options, layouts);
  if (!error.empty()) {
    std::fprintf(stderr, "sdfdump: %s: %s\n", path, error.c_str());
    return false;
  }
  // Errors listed in the layouts, unlike a returned error string, do not stop the check.
  if (!layouts.errors.empty()) {
    std::fprintf(stderr, "sdfdump: %s: warning: clang reports %zu error(s), the first: %s\n", path,
                 layouts.errors.size(), layouts.errors.front().c_str());
  }
  return true;
}

int runCheckCommand(const char* sdfPath, const char* headerPath, const std::vector<std::string>& compilerOptions,
                    bool json) {
  SdfFile file;
  CLayouts layouts;
  if (!loadSdf(sdfPath, file) || !loadHeaderLayouts(headerPath, compilerOptions, layouts)) return 2;
  // The temporary message list lives until checkLayouts returns, as long as the pointers into it
  // are used.
  std::vector<StructCheck> checks = checkLayouts(file, layouts, vxMessages(headerPath));
  printText(json ? formatCheckJson(checks) : formatCheckText(checks));
  return checkStatus(checks);
}
