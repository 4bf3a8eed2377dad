#include "header/header.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "programs/programs.h"

namespace fs = std::filesystem;

namespace {

// The files a run writes in its scratch directory.
const char* const kScratchFiles[] = {"stdin.h", "header.lst", "header.lst.map", "header.d", "header.sdf", "out.d"};
constexpr std::size_t kScratchFileCount = sizeof kScratchFiles / sizeof kScratchFiles[0];
constexpr std::size_t kPathBytes = 4096;

// What a signal handler removes, as paths made in advance: the scratch
// directory, its files, and the temporary output of a Replacement while it exists.
struct ScratchPaths {
  char directory[kPathBytes] = "";
  char files[kScratchFileCount][kPathBytes] = {};
  char output[kPathBytes] = "";
};
ScratchPaths scratchPaths;

// The signals that end the program and that it can catch, with their handling before.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previousActions[kEndingSignalCount];

// A signal that ends the program: the running program gets it too, the scratch
// files go, then the signal takes its default course so that the status tells of it.
void endOnSignal(int signal) {
  stopRunningProgram(signal);
  for (const char* file : scratchPaths.files) unlink(file);
  if (scratchPaths.output[0] != '\0') unlink(scratchPaths.output);
  rmdir(scratchPaths.directory);
  raiseWithDefaultAction(signal);
}

// Makes the paths of the scratch directory for the handler and catches the
// ending signals; one the program was started ignoring stays ignored.
void guardScratch(const fs::path& directory) {
  std::snprintf(scratchPaths.directory, kPathBytes, "%s", directory.c_str());
  for (std::size_t at = 0; at < kScratchFileCount; ++at)
    std::snprintf(scratchPaths.files[at], kPathBytes, "%s/%s", directory.c_str(), kScratchFiles[at]);
  catchSignals(kEndingSignals, kEndingSignalCount, endOnSignal, 0, previousActions);
}

// Gives the ending signals back their handling before guardScratch.
void releaseScratch() {
  for (std::size_t at = 0; at < kEndingSignalCount; ++at) sigaction(kEndingSignals[at], &previousActions[at], nullptr);
}

// Makes the temporary file of pattern (mkstemp) and sets it as the one the
// handler removes, with the ending signals held between, so that no signal
// finds the file made and not yet known; the open descriptor, or -1.
int makeGuardedTemporary(std::string& pattern) {
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  int descriptor = pattern.size() < kPathBytes ? mkstemp(pattern.data()) : -1;
  int reason = pattern.size() < kPathBytes ? errno : ENAMETOOLONG;
  if (descriptor >= 0) std::snprintf(scratchPaths.output, kPathBytes, "%s", pattern.c_str());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = reason;
  return descriptor;
}

// Clears the temporary output the handler removes, with the ending signals held.
void releaseTemporary() {
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  scratchPaths.output[0] = '\0';
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary ? temporary : "/tmp") + "/vx-header-XXXXXX";
  if (pattern.size() + 32 >= kPathBytes || mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  guardScratch(path_);
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  releaseScratch();
}

std::string readWholeFile(const fs::path& path, std::string& text) {
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::strerror(errno);
  struct stat status {};
  std::string content;
  // A regular file is read into a text of its size
  // (one byte more, so that the read that finds its end needs no more room).
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) content.reserve(static_cast<std::size_t>(status.st_size) + 1);
  std::string error = readDescriptor(descriptor, content);
  close(descriptor);
  if (error.empty()) text = std::move(content);
  return error;
}

std::string writeWholeFile(const fs::path& path, const std::string& text) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  if (!stream) return std::strerror(errno);
  stream << text;
  stream.close();
  if (!stream) return std::strerror(errno);
  return {};
}

namespace {

// Writes the bytes to the open file descriptor; empty on success, else the reason.
std::string writeAll(int descriptor, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t count = write(descriptor, bytes + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::strerror(errno);
    done += static_cast<std::size_t>(count);
  }
  return {};
}

// Copies the rest of the file open as from into the one open as to, by the
// kernel (copy_file_range) where it can, else by a read and a write of each
// chunk; empty on success, else the reason.
std::string copyDescriptor(int from, int to) {
  for (;;) {
    ssize_t count = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (count == 0) return {};
    if (count > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return std::strerror(errno);
    break;  // these two files cannot be copied by the kernel: through a buffer
  }
  char chunk[65536];
  for (;;) {
    ssize_t count = read(from, chunk, sizeof chunk);
    if (count == 0) return {};
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::strerror(errno);
    if (std::string error = writeAll(to, chunk, static_cast<std::size_t>(count)); !error.empty()) return error;
  }
}

// Copies source into the open file descriptor and starts writing it to the
// disk (the caller's fsync waits for the end); empty on success, else the reason.
std::string copyInto(const fs::path& source, int descriptor) {
  int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return std::strerror(errno);
  std::string error = copyDescriptor(from, descriptor);
  close(from);
  if (error.empty()) sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);  // only a head start: fsync decides
  return error;
}

// The permissions a new file gets under the process's umask.
mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string makeRule(const std::string& target, const std::vector<std::string>& prerequisites) {
  std::string rule = makeSpelling(target, true) + ":";
  for (const std::string& path : prerequisites) rule += " \\\n  " + makeSpelling(path, false);
  rule += "\n";
  for (const std::string& path : prerequisites) rule += "\n" + makeSpelling(path, true) + ":\n";
  return rule;
}

std::string Replacement::prepare(const fs::path& source, const fs::path& output) {
  fs::path directory = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  std::string pattern = (directory / ("." + output.filename().string() + ".XXXXXX")).string();
  // The file replaced keeps its permissions (a link is replaced itself, not its target).
  struct stat old {};
  mode_t mode = lstat(output.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : newFileMode();
  descriptor_ = makeGuardedTemporary(pattern);
  if (descriptor_ < 0) return std::strerror(errno);
  temporary_ = pattern;
  output_ = output;
  std::string error = copyInto(source, descriptor_);
  if (error.empty() && fchmod(descriptor_, mode) != 0) error = std::strerror(errno);
  if (!error.empty()) abandon();
  return error;
}

std::string Replacement::commit() {
  if (descriptor_ < 0) return std::strerror(EBADF);
  std::string error = fsync(descriptor_) == 0 ? "" : std::strerror(errno);
  if (close(descriptor_) != 0 && error.empty()) error = std::strerror(errno);
  descriptor_ = -1;
  if (error.empty() && std::rename(temporary_.c_str(), output_.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  releaseTemporary();
  return error;
}

void Replacement::abandon() {
  if (descriptor_ < 0) return;
  close(descriptor_);
  descriptor_ = -1;
  unlink(temporary_.c_str());
  temporary_.clear();
  releaseTemporary();
}

std::string replaceWhole(const fs::path& source, const fs::path& output) {
  Replacement replacement;
  std::string error = replacement.prepare(source, output);
  return error.empty() ? replacement.commit() : error;
}

DirectoryLock::DirectoryLock(const fs::path& directory) {
  descriptor_ = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ >= 0) {
    while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

DirectoryLock::~DirectoryLock() {
  if (descriptor_ >= 0) close(descriptor_);  // closing releases the lock
}

std::string readDescriptor(int descriptor, std::string& text) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  // Read straight into the text's room, which grows when it is full.
  constexpr std::size_t kChunk = 65536;
  std::size_t size = text.size();
  for (;;) {
    if (text.capacity() == size) text.reserve(size + std::max(size, kChunk));
    text.resize(text.capacity());
    ssize_t count = read(descriptor, text.data() + size, text.size() - size);
    if (count > 0) size += static_cast<std::size_t>(count);
    int reason = errno;
    if (count < 0 && reason == EINTR) continue;
    text.resize(size);
    if (count == 0) return {};
    if (count < 0) return std::strerror(reason);
  }
}

CapturedText::CapturedText() : file_(open_memstream(&buffer_, &size_)) {}

CapturedText::~CapturedText() {
  if (file_ != nullptr) std::fclose(file_);
  std::free(buffer_);
}

std::string CapturedText::text() {
  if (file_ == nullptr || std::fflush(file_) != 0) return {};
  return std::string(buffer_, size_);
}
