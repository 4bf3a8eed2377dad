// The listing's parse of a header: libclang with the prelude of vx's built-in
// names, an empty stand-in for each include that cannot be found (in a
// scratch directory that a signal ending the program removes), and a second
// reading without the prelude for a header that gives those names meanings
// of its own.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "listing/parts.h"
#include "programs/diagnostic_style.h"
#include "programs/programs.h"

namespace {

// The most rounds of stand-ins for includes that cannot be found.
constexpr int kMaxStandInRounds = 1000;

// "FILE:LINE:COL" of a diagnostic, as clang's presumed location names it.
std::string placeOf(CXDiagnostic diagnostic, bool withColumn) {
  CXString file;
  unsigned line = 0, column = 0;
  clang_getPresumedLocation(clang_getDiagnosticLocation(diagnostic), &file, &line, &column);
  std::string place = escapedFileName(take(file)) + ":" + std::to_string(line);
  if (withColumn) place += ":" + std::to_string(column);
  return place;
}

// The include name of a "'NAME' file not found" message, else empty.
std::string missingInclude(const std::string& text) {
  const std::string tail = "' file not found";
  if (text.size() < tail.size() + 2 || text[0] != '\'' || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return {};
  return text.substr(1, text.size() - tail.size() - 1);
}

// ---- The scratch directory of stand-ins under a signal ----

// The stand-ins' directory, for the signal handler.
char standInsPath[4096] = "";

// The signals that end the program, and those of a crash, after which the
// stand-ins go; with their handling before guardStandIns.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previousActions[kEndingSignalCount];

// One entry of the getdents64 system call.
struct DirectoryEntry {
  uint64_t inode;
  int64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes what the open directory holds, with system calls only (safe in a signal handler).
void removeContents(int directory) {
  alignas(8) char entries[8192];
  for (bool more = true; more;) {
    more = false;
    lseek(directory, 0, SEEK_SET);
    long count = syscall(SYS_getdents64, directory, entries, sizeof entries);
    for (long at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(entries + at);
      at += entry->length;
      const char* name = entry->name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (entry->type == DT_DIR) {
        int inner = openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (inner >= 0) {
          removeContents(inner);
          close(inner);
        }
      }
      more = unlinkat(directory, name, entry->type == DT_DIR ? AT_REMOVEDIR : 0) == 0 || more;
    }
  }
}

// True for the signal of a crash, which ends the program by default whatever handled it before.
bool isCrash(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT;
}

// A signal that ends the program: the stand-ins go, then the signal takes its
// default course after a crash, else the course it had before (by default
// the end of the program; in vx-header its own handler, which clears up its
// scratch directory too).
void endOnSignal(int signal) {
  int directory = open(standInsPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (directory >= 0) {
    removeContents(directory);
    close(directory);
    rmdir(standInsPath);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (std::size_t at = 0; at < kEndingSignalCount; ++at)
    if (kEndingSignals[at] == signal) sigaction(signal, isCrash(signal) ? &fallback : &previousActions[at], nullptr);
  raise(signal);  // held until this handler returns
}

// Catches the ending signals (on a stack of their own, for a stack overflow)
// while the directory exists; one the program was started ignoring stays ignored.
void guardStandIns(const std::string& directory) {
  static char alternate[1 << 16];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  sigaltstack(&stack, nullptr);
  std::snprintf(standInsPath, sizeof standInsPath, "%s", directory.c_str());
  catchSignals(kEndingSignals, kEndingSignalCount, endOnSignal, SA_ONSTACK, previousActions);
}

// Gives the ending signals the handling they had before guardStandIns back.
void releaseStandIns() {
  for (std::size_t at = 0; at < kEndingSignalCount; ++at) {
    struct sigaction current {};
    sigaction(kEndingSignals[at], nullptr, &current);
    if (current.sa_handler == endOnSignal) sigaction(kEndingSignals[at], &previousActions[at], nullptr);
  }
}

// The whole of standard input into text; empty on success, else the system's reason.
std::string readStandardInput(std::string& text) {
  struct stat status {};
  if (fstat(0, &status) != 0) return std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  char chunk[65536];
  for (;;) {
    ssize_t count = read(0, chunk, sizeof chunk);
    if (count == 0) return {};
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::strerror(errno);
    text.append(chunk, static_cast<std::size_t>(count));
  }
}

// Moves a parsed unit into the one kept.
void keepUnit(CUnit& from, CUnit& into) {
  std::swap(into.index, from.index);
  std::swap(into.unit, from.unit);
}

}  // namespace

void printListingDiagnostic(const ListingConsole& console, const std::string& line, bool clangError) {
  std::fprintf(console.out, "%s\n", (console.colour ? colouredLine(line) : line).c_str());
  if (!clangError || !console.snippets) return;
  std::size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
  std::size_t third = second == std::string::npos ? second : line.find(':', second + 1);
  if (third == std::string::npos) return;
  int number = std::atoi(line.substr(first + 1, second - first - 1).c_str());
  int column = std::atoi(line.substr(second + 1, third - second - 1).c_str());
  std::string file;
  if (!unescapeFileName(line.substr(0, first), file)) return;
  std::fputs(sourceSnippet(file, number, column, console.colour).c_str(), console.out);
}

HeaderParse::~HeaderParse() {
  std::error_code ignored;
  if (!standIns_.empty()) std::filesystem::remove_all(standIns_, ignored);
  releaseStandIns();
}

bool HeaderParse::run(CUnit& parsed) {
  if (!prepare()) return false;
  for (int round = 0; round < kMaxStandInRounds; ++round) {
    CUnit attempt;
    std::string error = parseCUnit(mainPath_, unsaved_, arguments(), attempt);
    if (!error.empty()) {
      std::fprintf(console_.out, "%s: %s: clang could not parse it for the target %s (check --target and the options after --)\n",
                   kListingProgram, options_.header.c_str(), options_.target.c_str());
      return false;
    }
    int added = 0;
    std::vector<std::string> errors;
    if (!collect(attempt.unit, added, errors)) return false;
    if (added > 0) continue;
    if (!errors.empty() && withPrelude_) {
      // A header that gives vx's built-in names meanings of its own (typedef int LONG;)
      // clashes with the prelude: it is read once more without it.
      withPrelude_ = false;
      errors_ = errors;
      keepUnit(attempt, parsed);
      continue;
    }
    // When both readings have errors, the one with the prelude is kept.
    if (errors.empty() || errors_.empty()) {
      errors_ = errors;
      keepUnit(attempt, parsed);
    }
    return true;
  }
  std::fprintf(console_.out, "%s: error: more than %d rounds of includes that cannot be found\n", kListingProgram,
               kMaxStandInRounds);
  return false;
}

// The main file (standard input read into memory) and the scratch directory of stand-ins.
bool HeaderParse::prepare() {
  mainPath_ = options_.header;
  unsaved_.push_back({kListingPrelude, vxPrelude()});
  if (mainPath_ == "-") {
    if (!readHeaderFromStandardInput()) return false;
  } else {
    std::ifstream probe(options_.header);
    if (!probe || std::filesystem::is_directory(options_.header)) {
      std::fprintf(console_.out, "%s: error: cannot read %s: %s\n", kListingProgram, options_.header.c_str(),
                   std::strerror(errno != 0 ? errno : EISDIR));
      return false;
    }
  }
  return makeStandInDirectory();
}

// Standard input read into memory as the main file "<stdin>"; false (status 2) when it cannot be read.
bool HeaderParse::readHeaderFromStandardInput() {
  std::string text;
  if (std::string error = readStandardInput(text); !error.empty()) {
    std::fprintf(console_.out, "%s: error: cannot read standard input: %s\n", kListingProgram, error.c_str());
    failureStatus_ = 2;
    return false;
  }
  mainPath_ = kListingStandardInput;
  unsaved_.push_back({mainPath_, text});
  return true;
}

// The scratch directory of stand-ins under TMPDIR (or /tmp), guarded against the ending signals.
bool HeaderParse::makeStandInDirectory() {
  const char* temporary = std::getenv("TMPDIR");
  bool named = temporary != nullptr && *temporary != '\0';
  std::string directory = named ? temporary : "/tmp";
  std::string pattern = directory + "/vx-listing-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(console_.out, "%s: error: cannot make a scratch directory in %s%s: %s\n", kListingProgram,
                 directory.c_str(), named ? " (TMPDIR)" : "", std::strerror(errno));
    return false;
  }
  standIns_ = pattern;
  guardStandIns(standIns_);
  return true;
}

// clang's arguments: the target, the prelude while it is read, the options and the stand-ins last.
std::vector<std::string> HeaderParse::arguments() const {
  std::vector<std::string> out{"-x", "c", "-ferror-limit=0", "-w", "-target", options_.target};
  if (withPrelude_) out.insert(out.end(), {"-include", kListingPrelude});
  for (const std::string& directory : options_.includes) out.push_back("-I" + directory);
  out.insert(out.end(), options_.macros.begin(), options_.macros.end());
  out.insert(out.end(), options_.extra.begin(), options_.extra.end());
  out.insert(out.end(), {"-idirafter", standIns_});
  return out;
}

// Sorts the parse's errors: an include not found gets an empty stand-in
// (counted in added, its error kept as the check words it), the others are
// kept worded for the user. False when an include cannot be stood in for.
bool HeaderParse::collect(CXTranslationUnit unit, int& added, std::vector<std::string>& errors) {
  CXFile header = clang_getFile(unit, mainPath_.c_str());
  return forEachError(unit, [&](CXDiagnostic diagnostic) {
    std::string text = take(clang_getDiagnosticSpelling(diagnostic));
    std::string name = missingInclude(text);
    if (!name.empty() && !stoodIn_.count(name)) notFoundErrors_.push_back(cErrorText(diagnostic, header, mainPath_));
    if (!name.empty()) return standIn(name, placeOf(diagnostic, false), added);
    errors.push_back(placeOf(diagnostic, true) + ": error: " + text);
    return true;
  });
}

// Writes an empty stand-in for an include, with a warning; false when it cannot be one.
bool HeaderParse::standIn(const std::string& name, const std::string& place, int& added) {
  std::filesystem::path path = std::filesystem::path(standIns_) / name;
  std::filesystem::path normal = path.lexically_normal();
  std::string inside = std::filesystem::path(standIns_).lexically_normal().string() + "/";
  if (std::filesystem::path(name).is_absolute() || normal.string().rfind(inside, 0) != 0) {
    std::fprintf(console_.out,
                 "%s: error: %s: the include '%s' cannot be found and cannot be skipped "
                 "(it names a place outside the include path)\n",
                 kListingProgram, place.c_str(), name.c_str());
    return false;
  }
  if (!stoodIn_.insert(name).second) {
    std::fprintf(console_.out,
                 "%s: error: %s: '%s' is still not found with an empty stand-in "
                 "(an #include_next past the end of the include path?)\n",
                 kListingProgram, place.c_str(), name.c_str());
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(normal.parent_path(), error);
  std::ofstream(normal.string()).close();
  std::fprintf(console_.out, "%s: warning: %s: '%s' not found, include skipped\n", kListingProgram, place.c_str(),
               name.c_str());
  ++added;
  return true;
}
