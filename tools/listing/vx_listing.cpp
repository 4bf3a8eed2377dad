// vx-listing: parses a real C header with libclang for a 32-bit target and
// writes, from its syntax tree, the listing vx reads exactly.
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
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <clang-c/Index.h>
#include <unistd.h>

#include "c/c_layout.h"
#include "c/c_hints.h"
#include "listing/listing_emit.h"
#include "programs/make_rules.h"
#include "programs/diagnostic_style.h"
#include "programs/programs.h"

namespace {

constexpr const char* kProgram = "vx-listing";
constexpr const char* kDefaultTarget = "i686-linux-gnu";
constexpr const char* kStandardInputName = "<stdin>";
// The prelude of vx's built-in names, read before the header from memory.
constexpr const char* kPreludeName = "/vx-listing/prelude.h";
// The most rounds of stand-ins for includes that cannot be found.
constexpr int kMaxStandInRounds = 1000;

struct Options {
  std::vector<std::string> includes;
  std::vector<std::string> macros;  // -DNAME=V and -UNAME in the order given
  std::string target = kDefaultTarget;
  std::string output;
  std::string header;
  std::string depFile;
  std::string depTarget;
  std::vector<std::string> extra;  // after --
  bool modelRules = false;
  LayoutMode layout = LayoutMode::abi;
  bool allRecords = false;  // --all-records
  ColourMode colour = ColourMode::automatic;  // --color
  bool snippets = true;                       // -fno-caret-diagnostics turns them off
};

// Whether standard error is coloured (--color), as clang colours its
// diagnostics, and whether clang's errors show their source line (-fno-caret-diagnostics).
bool colourErrors = false;
bool showSnippets = true;

// Prints a diagnostic line on standard error, coloured when it is, and under
// an error of clang ("FILE:LINE:COL: error: TEXT") the source line with a
// caret, as clang prints them.
void printDiagnostic(const std::string& line, bool clangError = false) {
  std::fprintf(stderr, "%s\n", (colourErrors ? colouredLine(line) : line).c_str());
  if (!clangError || !showSnippets) return;
  std::size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
  std::size_t third = second == std::string::npos ? second : line.find(':', second + 1);
  if (third == std::string::npos) return;
  int number = std::atoi(line.substr(first + 1, second - first - 1).c_str());
  int column = std::atoi(line.substr(second + 1, third - second - 1).c_str());
  std::string file;
  if (!unescapeFileName(line.substr(0, first), file)) return;
  std::fputs(sourceSnippet(file, number, column, colourErrors).c_str(), stderr);
}

const char* kUsage =
    "usage: vx-listing [-I DIR]... [-D NAME[=V]]... [-U NAME]... [--target T] [--layout abi|packed]\n"
    "                  [--model-rules] [--all-records] [--color[=WHEN]]\n"
    "                  [-fno-caret-diagnostics] [-MF DEPFILE [-MT TARGET]] HEADER|-\n"
    "                  [-o OUT.lst] [-- COMPILER OPTIONS]\n";

void printHelp() {
  std::printf("%s", kUsage);
  std::printf(
      "\nParses a C header with clang and writes the listing vx reads: every structure and union,\n"
      "and the typedefs and enumerations they use, one declaration and one member per line.\n"
      "The records of system headers are written when a record of the header's own files\n"
      "uses them, or when the header is itself a system header.\n\n"
      "  -I DIR          look for included headers in DIR too\n"
      "  -D NAME[=V]     define a macro (as 1 without a value)\n"
      "  -U NAME         undefine a macro\n"
      "  --target T      parse for the target T (default %s); its pointers must be of 4 bytes\n"
      "  --layout abi    (the default) the layout the target's compiler gives the header: vx lays\n"
      "                  every record out packed, so the listing writes the target's gaps as padding\n"
      "                  members (UCHAR __vx_padN[K]) and places the bit-field units where the\n"
      "                  target places them; a record vx cannot hold so is left out (status 1)\n"
      "  --layout packed vx's own layout: the members back to back, as if under #pragma pack(1)\n"
      "  --model-rules   keep vx's own reading: float of 8 bytes, an array typedef of one element\n"
      "                  (with --layout packed only)\n"
      "  --all-records   write the records of the system headers too\n"
      "  --color[=WHEN]  colour the diagnostics as clang does: auto (on a terminal, unless\n"
      "                  NO_COLOR is set; the default), always, never\n"
      "  -fno-caret-diagnostics\n"
      "                  no source line and caret under clang's errors\n"
      "  -o OUT.lst      write the listing to OUT.lst and its line map to OUT.lst.map\n"
      "  -MF DEPFILE     write the files the parse read as a make rule to DEPFILE\n"
      "  -MT TARGET      the target of that rule (default: the -o path)\n"
      "  -- OPTIONS      pass the options after it to clang\n"
      "  -h, --help      this text\n"
      "  --version       the version\n",
      kDefaultTarget);
}

// The status after --help or --version: 0 when standard output took the whole text, else 1 with why.
int finishStandardOutput(const char* what) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: error: cannot write %s to standard output: %s\n", kProgram, what, std::strerror(errno));
  return 1;
}

// Reports a wrong command line with the usage; status 2.
int wrongArguments(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, text.c_str(), kUsage);
  return 2;
}

// Reads the command line into options. Returns -1 to go on, else the exit status.
int parseArguments(int argc, char** argv, Options& options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool layoutGiven = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    auto value = [&](const std::string& option, std::string& into) {
      if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 && option.size() == 2) {
        into = arg.substr(2);
        return true;
      }
      if (at + 1 >= args.size()) return false;
      into = args[++at];
      return true;
    };
    std::string text;
    if (arg == "--") {
      options.extra.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
      break;
    } else if (arg == "-h" || arg == "--help") {
      printHelp();
      return finishStandardOutput("the help");
    } else if (arg == "--version") {
      std::printf("%s %s\n", kProgram, VX_VERSION);
      return finishStandardOutput("the version");
    } else if (arg == "--model-rules") {
      options.modelRules = true;
    } else if (arg == "--layout" || arg.rfind("--layout=", 0) == 0) {
      if (arg != "--layout") {
        text = arg.substr(9);
      } else if (at + 1 < args.size()) {
        text = args[++at];
      } else {
        return wrongArguments("option --layout needs a layout: --layout abi|packed");
      }
      if (!parseLayoutMode(text, options.layout))
        return wrongArguments("unknown layout '" + text + "': --layout abi|packed");
      layoutGiven = true;
    } else if (arg == "--all-records") {
      options.allRecords = true;
    } else if (arg == "-fno-caret-diagnostics") {
      options.snippets = false;
    } else if (arg == "--color" || arg.rfind("--color=", 0) == 0) {
      std::string when = arg == "--color" ? "always" : arg.substr(8);
      if (!parseColourMode(when, options.colour))
        return wrongArguments("option --color takes auto, always or never, not '" + when + "'");
    } else if (arg.rfind("-I", 0) == 0) {
      if (!value("-I", text)) return wrongArguments("option -I needs a directory: -I DIR");
      options.includes.push_back(text);
    } else if (arg.rfind("-D", 0) == 0 || arg.rfind("-U", 0) == 0) {
      std::string option = arg.substr(0, 2);
      if (!value(option, text)) return wrongArguments("option " + option + " needs a macro name");
      options.macros.push_back(option + text);
    } else if (arg == "--target" || arg.rfind("--target=", 0) == 0) {
      if (arg.size() > 9) {
        options.target = arg.substr(9);
      } else if (at + 1 < args.size()) {
        options.target = args[++at];
      } else {
        return wrongArguments("option --target needs a target triple: --target T");
      }
    } else if (arg == "-o" || arg == "-MF" || arg == "-MT") {
      if (at + 1 >= args.size()) return wrongArguments("option " + arg + " needs a file name");
      std::string& into = arg == "-o" ? options.output : arg == "-MF" ? options.depFile : options.depTarget;
      if (!into.empty()) return wrongArguments("option " + arg + " is given twice");
      into = args[++at];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return wrongArguments("unknown option " + arg);
    } else {
      if (!options.header.empty()) return wrongArguments("one HEADER only, got " + options.header + " and " + arg);
      options.header = arg;
    }
  }
  if (options.header.empty()) return wrongArguments("no HEADER given");
  if (options.modelRules && options.layout == LayoutMode::abi)
    return wrongArguments(std::string("--model-rules keeps vx's own sizes, which the target's layout cannot pad: ") +
                          (layoutGiven ? "give it with --layout packed, not abi" : "give --layout packed with it"));
  if (!options.depFile.empty() && options.depTarget.empty() && options.output.empty())
    return wrongArguments("-MF without -o needs -MT TARGET");
  return -1;
}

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

// The signals that end the program, and those of a crash, after which the stand-ins go.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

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

// A signal that ends the program: the stand-ins go, then the signal takes its default course.
void endOnSignal(int signal) {
  int directory = open(standInsPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (directory >= 0) {
    removeContents(directory);
    close(directory);
    rmdir(standInsPath);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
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
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kEndingSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
}

// Gives the ending signals their default handling back.
void releaseStandIns() {
  for (int signal : kEndingSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == endOnSignal) ::signal(signal, SIG_DFL);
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

// The parse of the header with stand-ins for the includes that cannot be found.
class HeaderParse {
 public:
  explicit HeaderParse(const Options& options) : options_(options) {}
  ~HeaderParse() {
    std::error_code ignored;
    if (!standIns_.empty()) std::filesystem::remove_all(standIns_, ignored);
    releaseStandIns();
  }

  // The exit status of a run that could not parse: 2 when the header could not be read.
  int failureStatus() const { return failureStatus_; }

  // Parses; false, after saying why, when clang cannot read the header at
  // all. Errors clang finds in it are kept in errors() with the unit.
  bool run(CUnit& parsed) {
    if (!prepare()) return false;
    for (int round = 0; round < kMaxStandInRounds; ++round) {
      CUnit attempt;
      std::string error = parseCUnit(mainPath_, unsaved_, arguments(), attempt);
      if (!error.empty()) {
        std::fprintf(stderr, "%s: %s: clang could not parse it for the target %s (check --target and the options after --)\n",
                     kProgram, options_.header.c_str(), options_.target.c_str());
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
    std::fprintf(stderr, "%s: error: more than %d rounds of includes that cannot be found\n", kProgram,
                 kMaxStandInRounds);
    return false;
  }

  // clang's errors on the header of the unit run gave: "FILE:LINE:COL: error: TEXT".
  const std::vector<std::string>& errors() const { return errors_; }

  const std::string& standIns() const { return standIns_; }

  // The includes that were not found, by the names the header gives them.
  std::vector<std::string> notFound() const { return {stoodIn_.begin(), stoodIn_.end()}; }

 private:
  // The main file (standard input read into memory) and the scratch directory of stand-ins.
  bool prepare() {
    mainPath_ = options_.header;
    unsaved_.push_back({kPreludeName, vxPrelude()});
    if (mainPath_ == "-") {
      std::string text;
      if (std::string error = readStandardInput(text); !error.empty()) {
        std::fprintf(stderr, "%s: error: cannot read standard input: %s\n", kProgram, error.c_str());
        failureStatus_ = 2;
        return false;
      }
      mainPath_ = kStandardInputName;
      unsaved_.push_back({mainPath_, text});
    } else {
      std::ifstream probe(options_.header);
      if (!probe || std::filesystem::is_directory(options_.header)) {
        std::fprintf(stderr, "%s: error: cannot read %s: %s\n", kProgram, options_.header.c_str(),
                     std::strerror(errno != 0 ? errno : EISDIR));
        return false;
      }
    }
    const char* temporary = std::getenv("TMPDIR");
    bool named = temporary != nullptr && *temporary != '\0';
    std::string directory = named ? temporary : "/tmp";
    std::string pattern = directory + "/vx-listing-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "%s: error: cannot make a scratch directory in %s%s: %s\n", kProgram, directory.c_str(),
                   named ? " (TMPDIR)" : "", std::strerror(errno));
      return false;
    }
    standIns_ = pattern;
    guardStandIns(standIns_);
    return true;
  }

  std::vector<std::string> arguments() const {
    std::vector<std::string> out{"-x", "c", "-ferror-limit=0", "-w", "-target", options_.target};
    if (withPrelude_) out.insert(out.end(), {"-include", kPreludeName});
    for (const std::string& directory : options_.includes) out.push_back("-I" + directory);
    out.insert(out.end(), options_.macros.begin(), options_.macros.end());
    out.insert(out.end(), options_.extra.begin(), options_.extra.end());
    out.insert(out.end(), {"-idirafter", standIns_});
    return out;
  }

  // Sorts the parse's errors: an include not found gets an empty stand-in
  // (counted in added), the others are kept worded for the user. False when
  // an include cannot be stood in for.
  bool collect(CXTranslationUnit unit, int& added, std::vector<std::string>& errors) {
    return forEachError(unit, [&](CXDiagnostic diagnostic) {
      std::string text = take(clang_getDiagnosticSpelling(diagnostic));
      std::string name = missingInclude(text);
      if (!name.empty()) return standIn(name, placeOf(diagnostic, false), added);
      errors.push_back(placeOf(diagnostic, true) + ": error: " + text);
      return true;
    });
  }

  // Writes an empty stand-in for an include, with a warning; false when it cannot be one.
  bool standIn(const std::string& name, const std::string& place, int& added) {
    std::filesystem::path path = std::filesystem::path(standIns_) / name;
    std::filesystem::path normal = path.lexically_normal();
    std::string inside = std::filesystem::path(standIns_).lexically_normal().string() + "/";
    if (std::filesystem::path(name).is_absolute() || normal.string().rfind(inside, 0) != 0) {
      std::fprintf(stderr,
                   "%s: error: %s: the include '%s' cannot be found and cannot be skipped "
                   "(it names a place outside the include path)\n",
                   kProgram, place.c_str(), name.c_str());
      return false;
    }
    if (!stoodIn_.insert(name).second) {
      std::fprintf(stderr,
                   "%s: error: %s: '%s' is still not found with an empty stand-in "
                   "(an #include_next past the end of the include path?)\n",
                   kProgram, place.c_str(), name.c_str());
      return false;
    }
    std::error_code error;
    std::filesystem::create_directories(normal.parent_path(), error);
    std::ofstream(normal.string()).close();
    std::fprintf(stderr, "%s: warning: %s: '%s' not found, include skipped\n", kProgram, place.c_str(), name.c_str());
    ++added;
    return true;
  }

  const Options& options_;
  std::string mainPath_;
  std::vector<CUnsaved> unsaved_;
  std::string standIns_;
  std::set<std::string> stoodIn_;
  bool withPrelude_ = true;
  std::vector<std::string> errors_;  // of the unit kept
  int failureStatus_ = 1;

  // Moves a parsed unit into the one kept.
  static void keepUnit(CUnit& from, CUnit& into) {
    std::swap(into.index, from.index);
    std::swap(into.unit, from.unit);
  }
};

// How many of clang's errors the listing shows.
constexpr std::size_t kErrorsShown = 20;

// Shows clang's errors on the header (the first ones and a count of the
// rest), says what the listing then holds, and hints at a missing prerequisite.
void reportErrors(const Options& options, const std::vector<std::string>& errors, const std::vector<std::string>& notFound) {
  for (std::size_t at = 0; at < errors.size() && at < kErrorsShown; ++at) printDiagnostic(errors[at], true);
  if (errors.size() > kErrorsShown)
    std::fprintf(stderr, "%s: ... and %zu more error%s\n", kProgram, errors.size() - kErrorsShown,
                 errors.size() - kErrorsShown == 1 ? "" : "s");
  std::fprintf(stderr,
               "%s: %s: clang reports %zu error%s: the listing holds only the declarations they do not touch\n",
               kProgram, escapedFileName(options.header).c_str(), errors.size(), errors.size() == 1 ? "" : "s");
  if (options.header != "-") hintAtPrerequisites(kProgram, options.header, errors, notFound);
}

// When includes were not found in a header of mingw-w64 parsed for another
// target, the hint of its target: its includes are found there.
void hintAtTarget(const Options& options, const std::vector<std::string>& notFound) {
  bool mingw = options.header.find("mingw") != std::string::npos;
  if (notFound.empty() || !mingw || options.target.find("mingw") != std::string::npos) return;
  std::fprintf(stderr, "%s: hint: %s is a header of mingw-w64: parse it for its target (--target i686-w64-mingw32)\n",
               kProgram, options.header.c_str());
}

// A file name as the line map writes it: a backslash, a line end, a carriage
// return, a tab and every other control character escaped as in C (\\, \n,
// \r, \t, \xHH), so that each map line is one LINE<TAB>FILE.
std::string mapField(const std::string& file) { return escapedFileName(file); }

// Where the listing goes as it is made: the listing file (or standard
// output) and with -o its line map, "LINE<TAB>FILE" per listing line of the
// header, or "0<TAB>".
class ListingFiles {
 public:
  ~ListingFiles() {
    if (listing_ != nullptr && listing_ != stdout) std::fclose(listing_);
    if (map_ != nullptr) std::fclose(map_);
  }

  // Opens the files; false with a message when one cannot be.
  bool open(const std::string& output) {
    output_ = output;
    if (output.empty()) {
      listing_ = stdout;
      return true;
    }
    listing_ = std::fopen(output.c_str(), "wb");
    if (listing_ == nullptr) return failed(output);
    map_ = std::fopen((output + ".map").c_str(), "wb");
    return map_ != nullptr || failed(output + ".map");
  }

  void put(const ListingLine& line) {
    std::fputs(line.text.c_str(), listing_);
    std::fputc('\n', listing_);
    if (map_ == nullptr) return;
    std::fprintf(map_, "%u\t%s\n", line.line, mapField(line.file).c_str());
  }

  // Closes the files; false with a message when a write failed.
  bool close() {
    bool ok = finish(listing_, output_.empty() ? "" : output_);
    ok = finish(map_, output_ + ".map") && ok;
    return ok;
  }

 private:
  bool failed(const std::string& path) {
    if (path.empty())
      std::fprintf(stderr, "%s: error: cannot write the listing to standard output: %s\n", kProgram, std::strerror(errno));
    else
      std::fprintf(stderr, "%s: error: cannot write %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    return false;
  }

  bool finish(std::FILE*& file, const std::string& path) {
    if (file == nullptr) return true;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    int error = errno;
    if (file != stdout && std::fclose(file) != 0 && ok) {
      ok = false;
      error = errno;
    }
    file = nullptr;
    errno = error;
    return ok || failed(path);
  }

  std::string output_;
  std::FILE* listing_ = nullptr;
  std::FILE* map_ = nullptr;
};

struct InclusionVisit {
  std::vector<std::string>* files;
  std::set<std::string>* seen;
  const std::string* standIns;
};

void visitInclusion(CXFile file, CXSourceLocation*, unsigned, CXClientData data) {
  auto* visit = static_cast<InclusionVisit*>(data);
  std::string name = take(clang_getFileName(file));
  if (name.empty() || name == kStandardInputName || name == kPreludeName || name.rfind(*visit->standIns + "/", 0) == 0) return;
  if (visit->seen->insert(name).second) visit->files->push_back(name);
}

// The make rule of every file the parse read into text; empty on success,
// else why make could not read it.
std::string dependencyText(const CUnit& parsed, const std::string& target, const std::string& standIns, std::string& text) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  InclusionVisit visit{&files, &seen, &standIns};
  clang_getInclusions(parsed.unit, visitInclusion, &visit);
  files.insert(files.begin(), target);
  for (const std::string& file : files)
    if (std::string why = makeCannotRead(file); !why.empty()) return "make cannot read the path " + file + " in a rule: " + why;
  text = makeSpelling(target, true) + ":";
  for (std::size_t at = 1; at < files.size(); ++at) text += " " + makeSpelling(files[at], false);
  text += "\n";
  return {};
}

// Writes text to a file; false with a message when it fails.
bool writeFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  if (file != nullptr && std::fclose(file) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) std::fprintf(stderr, "%s: error: cannot write %s: %s\n", kProgram, path.c_str(), std::strerror(error));
  return ok;
}


// The size of the target's pointers in bytes, as the parsed unit has it.
int pointerBytes(const CUnit& parsed, std::string& triple) {
  CXTargetInfo info = clang_getTranslationUnitTargetInfo(parsed.unit);
  triple = take(clang_TargetInfo_getTriple(info));
  int bits = clang_TargetInfo_getPointerWidth(info);
  clang_TargetInfo_dispose(info);
  return bits / 8;
}

}  // namespace

// The steps of a run; step names the one it is in, for a message when memory runs out.
int runListing(int argc, char** argv, const char*& step) {
  Options options;
  int status = parseArguments(argc, argv, options);
  if (status >= 0) return status;
  colourErrors = colourWanted(options.colour, STDERR_FILENO);
  showSnippets = options.snippets;
  step = "parsing the header";
  HeaderParse parse(options);
  CUnit parsed;
  if (!parse.run(parsed)) {
    if (options.header != "-") hintAtPrerequisites(kProgram, options.header, {}, parse.notFound());
    hintAtTarget(options, parse.notFound());
    return parse.failureStatus();
  }
  std::string triple;
  if (int bytes = pointerBytes(parsed, triple); bytes != 4) {
    std::fprintf(stderr, "%s: error: the target %s has pointers of %d bytes: vx lays out 32-bit targets only "
                 "(pointers of 4 bytes, e.g. i686-linux-gnu or i686-w64-mingw32)\n", kProgram, triple.c_str(), bytes);
    return 2;
  }
  step = "reading its declarations";
  CLayouts layouts;
  walkCUnit(parsed, {}, layouts);
  bool allRecords = options.allRecords || (options.header != "-" && isSystemHeaderFile(parsed.unit, options.header));
  step = "writing the listing";
  ListingFiles files;
  if (!files.open(options.output)) return 1;
  Listing listing = emitListing(layouts, ListingRules{options.modelRules, options.layout, allRecords},
                                [&](const ListingLine& line) { files.put(line); });
  if (!parse.errors().empty()) reportErrors(options, parse.errors(), parse.notFound());
  if (!parse.errors().empty()) hintAtTarget(options, parse.notFound());
  for (const std::string& warning : listing.warnings) printDiagnostic(std::string(kProgram) + ": warning: " + warning);
  if (!files.close()) return 1;
  if (!options.depFile.empty()) {
    step = "writing the dependency file";
    std::string target = options.depTarget.empty() ? options.output : options.depTarget, rule;
    if (std::string error = dependencyText(parsed, target, parse.standIns(), rule); !error.empty()) {
      std::fprintf(stderr, "%s: error: cannot write the dependency file %s: %s\n", kProgram, options.depFile.c_str(), error.c_str());
      return 1;
    }
    if (!writeFile(options.depFile, rule)) return 1;
  }
  return parse.errors().empty() && !listing.incomplete ? 0 : 1;
}

int main(int argc, char** argv) {
  const char* step = "reading the arguments";
  try {
    return runListing(argc, argv, step);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: error: out of memory while %s\n", kProgram, step);
    return 1;
  }
}
