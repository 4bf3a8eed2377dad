#include "header/header.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The program started and not yet waited for, for stopRunningProgram.
volatile pid_t runningChild = 0;

// The signals that end vx-header, which a child takes with their default action.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the child is made with, besides its arguments: standard input from
// /dev/null, its outputs into the pipes, the directory, the ending signals at
// their default action, and the signal mask the parent had before it held
// them. posix_spawn makes the child without copying the parent (libclang
// and a parse stay mapped in it), and says when it could not run the program.
class SpawnPlan {
 public:
  SpawnPlan(int outWrite, int errWrite, const std::string& directory, const sigset_t& mask) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, outWrite, 1);
    posix_spawn_file_actions_adddup2(&actions_, errWrite, 2);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str());
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : kEndingSignals) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &mask);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  // Starts the program; 0 with its process id, else the reason (errno's number).
  int spawn(const std::string& program, std::vector<char*>& argv, pid_t& child) {
    return posix_spawn(&child, program.c_str(), &actions_, &attributes_, argv.data(), environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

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
      // A closed pipe may report POLLHUP without POLLIN, so any event leads to a read, which then
      // returns 0.
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      ssize_t count = read(ends[i].fd, chunk, sizeof chunk);
      if (count > 0) {
        texts[i]->append(chunk, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        close(ends[i].fd);
        // poll ignores a negative descriptor and clears its revents.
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

bool StartedProgram::start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return error_ = std::string("cannot make a pipe: ") + std::strerror(errno), false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int end : out) close(end);
    return false;
  }
  // The ending signals wait while the child is made and known, so that none finds it running unknown.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  pid_t child = 0;
  int reason = SpawnPlan(out[1], err[1], directory, previous).spawn(program, argv, child);
  if (reason == 0) runningChild = child;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(out[1]);
  close(err[1]);
  if (reason != 0) {
    error_ = "cannot run " + program + ": " + std::strerror(reason);
    close(out[0]);
    close(err[0]);
    return false;
  }
  child_ = child;
  out_ = out[0];
  err_ = err[0];
  return true;
}

ChildRun StartedProgram::wait() {
  ChildRun run;
  if (child_ <= 0) {
    run.error = error_.empty() ? "no program was started" : error_;
    return run;
  }
  collect(out_, err_, run.out, run.err);
  run.status = waitFor(child_, run.signal);
  runningChild = 0;
  child_ = 0;
  run.started = true;
  return run;
}

StartedProgram::~StartedProgram() {
  if (child_ <= 0) return;
  kill(child_, SIGTERM);  // nobody waits for what it makes any more
  wait();
}

ChildRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& directory) {
  StartedProgram started;
  started.start(program, args, directory);
  return started.wait();
}
