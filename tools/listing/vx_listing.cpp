// vx-listing: parses a real C header with libclang for a 32-bit target and
// writes, from its syntax tree, the listing vx reads exactly.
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

#include "c/c_layout.h"
#include "c/c_hints.h"
#include "listing/listing_emit.h"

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
};

const char* kUsage =
    "usage: vx-listing [-I DIR]... [-D NAME[=V]]... [-U NAME]... [--target T] [--layout abi|packed]\n"
    "                  [--model-rules] [-MF DEPFILE [-MT TARGET]] HEADER|- [-o OUT.lst]\n"
    "                  [-- COMPILER OPTIONS]\n";

void printHelp() {
  std::printf("%s", kUsage);
  std::printf(
      "\nParses a C header with clang and writes the listing vx reads: every structure and union,\n"
      "and the typedefs and enumerations they use, one declaration and one member per line.\n\n"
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
      "  -o OUT.lst      write the listing to OUT.lst and its line map to OUT.lst.map\n"
      "  -MF DEPFILE     write the files the parse read as a make rule to DEPFILE\n"
      "  -MT TARGET      the target of that rule (default: the -o path)\n"
      "  -- OPTIONS      pass the options after it to clang\n"
      "  -h, --help      this text\n"
      "  --version       the version\n",
      kDefaultTarget);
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
      return 0;
    } else if (arg == "--version") {
      std::printf("%s %s\n", kProgram, VX_VERSION);
      return 0;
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
  std::string place = take(file) + ":" + std::to_string(line);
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

// The parse of the header with stand-ins for the includes that cannot be found.
class HeaderParse {
 public:
  explicit HeaderParse(const Options& options) : options_(options) {}
  ~HeaderParse() {
    std::error_code ignored;
    if (!standIns_.empty()) std::filesystem::remove_all(standIns_, ignored);
  }

  // Parses; false, after saying why, when clang cannot read the header at
  // all. Errors clang finds in it are kept in errors() with the unit.
  bool run(CUnit& parsed) {
    if (!prepare()) return false;
    for (int round = 0; round < kMaxStandInRounds; ++round) {
      CUnit attempt;
      std::string error = parseCUnit(mainPath_, unsaved_, arguments(), attempt);
      if (!error.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, options_.header.c_str(), error.c_str());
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

 private:
  // The main file (standard input read into memory) and the scratch directory of stand-ins.
  bool prepare() {
    mainPath_ = options_.header;
    unsaved_.push_back({kPreludeName, vxPrelude()});
    if (mainPath_ == "-") {
      std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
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
    std::error_code ignored;
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "vx-listing-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "%s: error: cannot make a scratch directory: %s\n", kProgram, std::strerror(errno));
      return false;
    }
    standIns_ = pattern;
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
void reportErrors(const Options& options, const std::vector<std::string>& errors) {
  for (std::size_t at = 0; at < errors.size() && at < kErrorsShown; ++at) std::fprintf(stderr, "%s\n", errors[at].c_str());
  if (errors.size() > kErrorsShown)
    std::fprintf(stderr, "%s: ... and %zu more errors\n", kProgram, errors.size() - kErrorsShown);
  std::fprintf(stderr,
               "%s: %s: clang reports %zu error(s): the listing holds only the declarations they do not touch\n",
               kProgram, options.header.c_str(), errors.size());
  if (options.header != "-") hintAtPrerequisites(kProgram, options.header, errors);
}

// The listing's text: one line each.
std::string listingText(const Listing& listing) {
  std::string text;
  for (const ListingLine& line : listing.lines) text += line.text + "\n";
  return text;
}

// The line map: for each listing line "LINE<TAB>FILE" of the header, or "0<TAB>".
std::string mapText(const Listing& listing) {
  std::string text;
  for (const ListingLine& line : listing.lines) text += std::to_string(line.line) + "\t" + line.file + "\n";
  return text;
}

// A path in a make rule: blanks, '#' and '$' escaped.
std::string makePath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '\t' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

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

// The make rule of every file the parse read.
std::string dependencyText(const CUnit& parsed, const std::string& target, const std::string& standIns) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  InclusionVisit visit{&files, &seen, &standIns};
  clang_getInclusions(parsed.unit, visitInclusion, &visit);
  std::string text = makePath(target) + ":";
  for (const std::string& file : files) text += " " + makePath(file);
  return text + "\n";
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

bool writeStandardOutput(const std::string& text) {
  bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!ok) std::fprintf(stderr, "%s: error: cannot write the listing to standard output: %s\n", kProgram, std::strerror(errno));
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

int main(int argc, char** argv) {
  Options options;
  int status = parseArguments(argc, argv, options);
  if (status >= 0) return status;
  HeaderParse parse(options);
  CUnit parsed;
  if (!parse.run(parsed)) return 1;
  std::string triple;
  if (int bytes = pointerBytes(parsed, triple); bytes != 4) {
    std::fprintf(stderr, "%s: error: the target %s has pointers of %d bytes: vx lays out 32-bit targets only "
                 "(pointers of 4 bytes, e.g. i686-linux-gnu or i686-w64-mingw32)\n", kProgram, triple.c_str(), bytes);
    return 2;
  }
  CLayouts layouts;
  walkCUnit(parsed, {}, layouts);
  Listing listing = emitListing(layouts, ListingRules{options.modelRules, options.layout});
  if (!parse.errors().empty()) reportErrors(options, parse.errors());
  for (const std::string& warning : listing.warnings) std::fprintf(stderr, "%s: warning: %s\n", kProgram, warning.c_str());
  std::string text = listingText(listing);
  if (options.output.empty()) {
    if (!writeStandardOutput(text)) return 1;
  } else if (!writeFile(options.output, text) || !writeFile(options.output + ".map", mapText(listing))) {
    return 1;
  }
  if (!options.depFile.empty()) {
    std::string target = options.depTarget.empty() ? options.output : options.depTarget;
    if (!writeFile(options.depFile, dependencyText(parsed, target, parse.standIns()))) return 1;
  }
  return parse.errors().empty() && !listing.incomplete ? 0 : 1;
}
