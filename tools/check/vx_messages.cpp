#include "check/vx_messages.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// True for a file this process may run.
bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The directory of the running program, with its final '/'.
std::string ownDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string text(path, static_cast<std::size_t>(length));
  return text.substr(0, text.rfind('/') + 1);
}

// The number after the first "line " of a message that a digit follows; 0 when there is none.
int lineNamed(const std::string& text) {
  for (std::size_t at = text.find("line "); at != std::string::npos; at = text.find("line ", at + 1)) {
    bool wordStart = at == 0 || text[at - 1] == ' ';
    if (wordStart && std::isdigit(static_cast<unsigned char>(text[at + 5]))) return std::atoi(text.c_str() + at + 5);
  }
  return 0;
}

// The message lines of vx's console text that name a line number.
std::vector<VxMessage> messagesOf(const std::string& console) {
  std::vector<VxMessage> messages;
  std::size_t start = 0;
  while (start < console.size()) {
    std::size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    std::string line = console.substr(start, end - start);
    start = end + 1;
    line.erase(0, line.find_first_not_of('.'));
    if (int number = lineNamed(line); number > 0) messages.push_back({number, line});
  }
  return messages;
}

// Runs vx /f:header.lst in directory with its standard output into console; false when it could not start.
bool runIn(const std::string& vx, const std::string& directory, std::string& console, int& status) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 2);
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    if (chdir(directory.c_str()) == 0) execl(vx.c_str(), vx.c_str(), "/f:header.lst", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  char chunk[65536];
  ssize_t count;
  while ((count = read(pipeEnds[0], chunk, sizeof chunk)) > 0) console.append(chunk, static_cast<std::size_t>(count));
  close(pipeEnds[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  return true;
}

// The absolute form of path, or path itself when it cannot be resolved.
std::string absolutePath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string absolute = resolved;
  std::free(resolved);
  return absolute;
}

}  // namespace

std::string findVx() {
  std::string beside = ownDirectory() + "vx";
  if (executable(beside)) return beside;
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/vx";
    // vx runs in a scratch directory, so a relative entry of PATH is taken as
    // the absolute path it names from here.
    if (end > start && executable(candidate)) return absolutePath(candidate);
    start = end + 1;
  }
  return {};
}

std::string runVxOn(const std::string& vx, const std::string& header, std::vector<VxMessage>& messages) {
  char* resolved = realpath(header.c_str(), nullptr);
  if (resolved == nullptr) return "cannot open " + header;
  std::string source = resolved;
  std::free(resolved);
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") + "/sdfdump-check-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "cannot make a scratch directory";
  std::string link = pattern + "/header.lst";
  std::string console;
  int status = 0;
  bool ran = symlink(source.c_str(), link.c_str()) == 0 && runIn(vx, pattern, console, status);
  unlink(link.c_str());
  unlink((pattern + "/header.sdf").c_str());
  rmdir(pattern.c_str());
  if (!ran) return "cannot run " + vx;
  if (status == 127 && console.empty()) return "cannot run " + vx;
  messages = messagesOf(console);
  return {};
}
