/*
 * Locates the project's executables, spells file names on one line and sets up signal handling.
 * The searches start from the directory that /proc/self/exe points to, so a build tree or an
 * installation uses its own neighbours first; findProgram goes on to PATH, while findHelperProgram
 * does not. escapedFileName and unescapeFileName are a pair, and a new escape has to be added to
 * both.
 */
#include "programs/programs.h"

#include <signal.h>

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
// The two paths lead from one directory to the other and must change together, or
// commandsDirectory no longer recognises a helper.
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
  // Goes there and back: from /usr/libexec/vx the commands are in /usr/bin, and the way back gives
  // /usr/libexec/vx again. From /usr/bin it gives /bin and then /libexec/vx, which differs, so the
  // program is no helper.
  bool helper = (commands / kHelpersFromBin).lexically_normal() == own.lexically_normal();
  return helper ? commands : fs::path();
}

}  // namespace

std::vector<std::string> pathDirectories() {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  std::vector<std::string> out;
  std::size_t start = 0;
  // The last entry ends at size() and moves start to size() + 1, which ends the loop. "/a::/b"
  // gives /a and /b.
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

std::string escapedFileName(const std::string& file) {
  std::string field;
  for (char c : file) {
    // A plain char may be signed; as unsigned, bytes from 0x80 up, such as those of UTF-8, fail
    // the control test and are kept as they are.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') field += "\\\\";
    else if (c == '\n') field += "\\n";
    else if (c == '\r') field += "\\r";
    else if (c == '\t') field += "\\t";
    else if (byte < 0x20 || byte == 0x7f) {
      static const char kDigits[] = "0123456789abcdef";
      // The high half comes first: byte 0x1b is written as \x1b.
      field += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    } else {
      field += c;
    }
  }
  return field;
}

namespace {

// The value of a hexadecimal digit, or -1.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool unescapeFileName(const std::string& field, std::string& file) {
  // The text is appended to file, which is not cleared first; on false, file holds what came
  // before the bad escape.
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] != '\\') {
      file += field[at];
      continue;
    }
    // A backslash at the very end gives '\0' here, which matches no escape and so returns false.
    char next = ++at < field.size() ? field[at] : '\0';
    if (next == '\\') file += '\\';
    else if (next == 'n') file += '\n';
    else if (next == 'r') file += '\r';
    else if (next == 't') file += '\t';
    else if (next == 'x' && at + 2 < field.size() && hexDigit(field[at + 1]) >= 0 && hexDigit(field[at + 2]) >= 0) {
      file += static_cast<char>(hexDigit(field[at + 1]) * 16 + hexDigit(field[at + 2]));
      at += 2;
    } else {
      return false;
    }
  }
  return true;
}

void raiseWithDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // Inside a handler set by catchSignals the signal is blocked, so the raised one takes effect
  // when the handler returns.
  raise(signal);
}

void catchSignals(const int* signals, std::size_t count, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  // The mask is complete before the first handler is installed, so none of these signals can
  // interrupt a handler for another.
  for (std::size_t at = 0; at < count; ++at) sigaddset(&action.sa_mask, signals[at]);
  for (std::size_t at = 0; at < count; ++at) {
    // Asks without setting, so that an ignored signal is not caught even for a moment. previous
    // needs room for count entries.
    sigaction(signals[at], nullptr, &previous[at]);
    if (previous[at].sa_handler != SIG_IGN) sigaction(signals[at], &action, nullptr);
  }
}
