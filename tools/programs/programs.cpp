#include "programs/programs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// True for a regular file this process may run.
bool runnable(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored) && access(path.c_str(), X_OK) == 0;
}

#ifndef VX_HELPERS_FROM_BIN
#define VX_HELPERS_FROM_BIN "../libexec/vx"
#define VX_BIN_FROM_HELPERS "../../bin"
#endif
// The installed helpers' directory seen from the installed commands' one, and back.
constexpr const char* kHelpersFromBin = VX_HELPERS_FROM_BIN;
constexpr const char* kBinFromHelpers = VX_BIN_FROM_HELPERS;

// The directory of the running program.
fs::path ownDirectory() {
  std::error_code ignored;
  fs::path self = fs::read_symlink("/proc/self/exe", ignored);
  return self.parent_path();
}

// The directory of the installed commands when the running program is an
// installed helper (its directory is the helpers' one of that), else empty.
fs::path commandsDirectory() {
  fs::path own = ownDirectory();
  fs::path commands = (own / kBinFromHelpers).lexically_normal();
  bool helper = (commands / kHelpersFromBin).lexically_normal() == own.lexically_normal();
  return helper ? commands : fs::path();
}

}  // namespace

std::vector<std::string> pathDirectories() {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    if (end > start) out.push_back(directories.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string findProgram(const std::string& name) {
  fs::path beside = ownDirectory() / name;
  if (runnable(beside)) return beside.string();
  if (fs::path commands = commandsDirectory(); !commands.empty() && runnable(commands / name)) {
    return (commands / name).string();
  }
  for (const std::string& directory : pathDirectories()) {
    fs::path candidate = fs::path(directory) / name;
    std::error_code ignored;
    if (runnable(candidate)) return fs::absolute(candidate, ignored).string();
  }
  return {};
}

std::string findHelperProgram(const std::string& name) {
  fs::path directory = ownDirectory();
  for (const fs::path& candidate : {directory / name, (directory / kHelpersFromBin / name).lexically_normal()}) {
    if (runnable(candidate)) return candidate.string();
  }
  return {};
}
