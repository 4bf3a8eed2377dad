#include "check/vx_messages.h"

#include "check/check.h"
#include "programs/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <csignal>
#include <cstdlib>

namespace {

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

// The scratch directory while it exists, for a signal that ends the program:
// its paths in fixed buffers and vx's process, which the handler may use.
struct Scratch {
  char directory[4096] = "";
  char link[4096] = "";
  char output[4096] = "";
  volatile pid_t child = 0;
};
Scratch scratch;

// The signals that end the program and that it can catch.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

// Removes what the scratch directory holds and the directory; only calls that are safe in a signal handler.
void removeScratch() {
  if (scratch.child > 0) {
    kill(scratch.child, SIGKILL);
    waitpid(scratch.child, nullptr, 0);
  }
  unlink(scratch.link);
  unlink(scratch.output);
  rmdir(scratch.directory);
}

// A signal that ends the program: the scratch directory goes, then the signal
// takes its default course, so the status still tells of it.
void endOnSignal(int signal) {
  removeScratch();
  raiseWithDefaultAction(signal);
}

// Catches the ending signals while the scratch directory exists; one that the
// program was started ignoring stays ignored.
void guardScratch(const std::string& directory) {
  std::snprintf(scratch.directory, sizeof scratch.directory, "%s", directory.c_str());
  std::snprintf(scratch.link, sizeof scratch.link, "%s/header.lst", directory.c_str());
  std::snprintf(scratch.output, sizeof scratch.output, "%s/header.sdf", directory.c_str());
  catchSignals(kEndingSignals, sizeof kEndingSignals / sizeof kEndingSignals[0], endOnSignal, 0, previousActions);
}

// Removes the scratch directory and gives the ending signals back their former handling.
void releaseScratch() {
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  removeScratch();
  for (std::size_t at = 0; at < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++at) {
    sigaction(kEndingSignals[at], &previousActions[at], nullptr);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Runs vx /f:header.lst in directory with its standard output into console; false when it could not start.
bool runIn(const std::string& vx, const std::string& directory, std::string& console, int& status) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 2);
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    if (chdir(directory.c_str()) == 0) execl(vx.c_str(), vx.c_str(), "/f:header.lst", static_cast<char*>(nullptr));
    _exit(127);
  }
  scratch.child = child;
  close(pipeEnds[1]);
  char chunk[65536];
  ssize_t count;
  while ((count = read(pipeEnds[0], chunk, sizeof chunk)) > 0) console.append(chunk, static_cast<std::size_t>(count));
  close(pipeEnds[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  scratch.child = 0;
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  return true;
}

}  // namespace

std::vector<VxMessage> vxMessagesOf(const std::string& console) { return messagesOf(console); }

std::string runVxOn(const std::string& vx, const std::string& header, std::vector<VxMessage>& messages) {
  char* resolved = realpath(header.c_str(), nullptr);
  if (resolved == nullptr) return "cannot open " + header;
  std::string source = resolved;
  std::free(resolved);
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") + "/sdfdump-check-XXXXXX";
  if (pattern.size() + 16 >= sizeof scratch.directory) return "the scratch directory's path is too long";
  if (mkdtemp(pattern.data()) == nullptr) return "cannot make a scratch directory";
  guardScratch(pattern);
  std::string link = pattern + "/header.lst";
  std::string console;
  int status = 0;
  bool ran = symlink(source.c_str(), link.c_str()) == 0 && runIn(vx, pattern, console, status);
  releaseScratch();
  if (!ran) return "cannot run " + vx;
  if (status == 127 && console.empty()) return "cannot run " + vx;
  messages = messagesOf(console);
  return {};
}
