/*
 * Finds an executable by name, looking first in the directory of the running program and then
 * through the PATH directories in order, and returns the first match as a path string. Filesystem
 * errors count as no match.
 */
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

// The directory of the running program.
fs::path ownDirectory() {
  std::error_code ignored;
  fs::path self = fs::read_symlink("/proc/self/exe", ignored);
  return self.parent_path();
}

}  // namespace

std::vector<std::string> pathDirectories() {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  std::vector<std::string> out;
  std::size_t start = 0;
  // For "/a::/b" the pieces end at 2, 3 and 6; the middle one has end equal to start and is left
  // out. An unset PATH gives one empty piece, so no directories.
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
  for (const std::string& directory : pathDirectories()) {
    fs::path candidate = fs::path(directory) / name;
    std::error_code ignored;
    if (runnable(candidate)) return fs::absolute(candidate, ignored).string();
  }
  return {};
}
