#include "header/header.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The program runProgram is running, for stopRunningProgram.
volatile pid_t runningChild = 0;

// The child's side after fork: its standard streams, its directory, then the program.
[[noreturn]] void becomeChild(const std::string& program, std::vector<char*>& argv, const std::string& directory,
                              int outWrite, int errWrite, int reportWrite, const sigset_t& mask) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  int nothing = open("/dev/null", O_RDONLY);
  dup2(nothing, 0);
  dup2(outWrite, 1);
  dup2(errWrite, 2);
  if (directory.empty() || chdir(directory.c_str()) == 0) execv(program.c_str(), argv.data());
  int reason = errno;
  ssize_t ignored = write(reportWrite, &reason, sizeof reason);
  (void)ignored;
  _exit(127);
}

// Reads both pipes until they close, into out and err.
void collect(int outRead, int errRead, std::string& out, std::string& err) {
  pollfd ends[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
  std::string* texts[2] = {&out, &err};
  int open = 2;
  char chunk[65536];
  while (open > 0) {
    if (poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      ssize_t count = read(ends[i].fd, chunk, sizeof chunk);
      if (count > 0) {
        texts[i]->append(chunk, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
}

// The exit status of a finished child; a signal counts as 128 + its number, also given in signal.
int waitFor(pid_t child, int& signal) {
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return 128 + signal;
}

}  // namespace

std::string signalName(int signal) {
  static const std::pair<int, const char*> kNames[] = {
      {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"},   {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
      {SIGPIPE, "SIGPIPE"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"}};
  for (const auto& [number, name] : kNames)
    if (number == signal) return std::string(name) + " (" + strsignal(signal) + ")";
  return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

void stopRunningProgram(int signal) {
  pid_t child = runningChild;
  if (child <= 0) return;
  kill(child, signal);
  waitpid(child, nullptr, 0);
}

ChildRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& directory) {
  ChildRun run;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2], report[2];
  if (pipe(out) != 0 || pipe(err) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    run.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return run;
  }
  // The ending signals wait while the child is made and known, so that none finds it running unknown.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    close(err[0]);
    close(report[0]);
    becomeChild(program, argv, directory, out[1], err[1], report[1], previous);
  }
  int forkError = errno;
  if (child > 0) runningChild = child;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) {
    run.error = std::string("cannot start ") + program + ": " + std::strerror(forkError);
    for (int end : {out[0], out[1], err[0], err[1], report[0], report[1]}) close(end);
    return run;
  }
  close(out[1]);
  close(err[1]);
  close(report[1]);
  collect(out[0], err[0], run.out, run.err);
  int reason = 0;
  bool failedExec = read(report[0], &reason, sizeof reason) == static_cast<ssize_t>(sizeof reason);
  close(report[0]);
  run.status = waitFor(child, run.signal);
  runningChild = 0;
  if (failedExec) {
    run.error = "cannot run " + program + ": " + std::strerror(reason);
    return run;
  }
  run.started = true;
  return run;
}
