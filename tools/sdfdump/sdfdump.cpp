// sdfdump: prints a structure definition file as readable text or JSON, shows
// one structure or the type table alone, compares the layouts of two files,
// writes C checks of the layouts or checks them against clang, draws them on a
// page, or decodes raw data by a structure.
//
// It is built twice: sdfdump itself, which loads no C reader, and
// sdfdump-clang (VX_SDFDUMP_CLANG), the same program with libclang, which
// sdfdump runs in its place for the modes that read C (--check, and --c with a
// header).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "c/layout.h"
#include "c/layout_mode.h"
#include "cchecks/cchecks.h"
#include "check/check.h"
#include "decode/decode.h"
#include "diff/diff.h"
#include "page/page.h"
#include "programs/programs.h"
#include "sdf/file.h"

namespace {

enum class Mode { dump, diff, cChecks, check, decode, help, version };

// What a mode reads and which modifiers it takes. The dump has no option of its
// own (flag nullptr); every other mode is chosen by its flag. A new mode is a
// row here, its case in runMode and its lines in kUsage and kHelp.
struct ModeRule {
  const char* flag;
  Mode mode;
  std::size_t minFiles;  // file arguments it reads, at least
  std::size_t maxFiles;  // and at most
  const char* expected;  // those arguments as the usage names them
  bool takesJson;
  bool takesHtml;
  bool takesSelection;        // --struct NAME or --types
  bool takesCompilerOptions;  // arguments after "--" that follow all its files
};

const ModeRule kModeRules[] = {
    {nullptr, Mode::dump, 1, 1, "FILE.sdf", true, true, true, false},
    {"--diff", Mode::diff, 2, 2, "OLD.sdf NEW.sdf", true, true, false, false},
    {"--c", Mode::cChecks, 1, 2, "FILE.sdf [HEADER [-- COMPILER OPTIONS]]", false, false, false, true},
    {"--check", Mode::check, 2, 2, "FILE.sdf HEADER [-- COMPILER OPTIONS]", true, false, false, true},
    {"--decode", Mode::decode, 2, 2, "FILE.sdf DATA", true, false, false, false},
};

struct Options {
  const ModeRule* rule = &kModeRules[0];
  Mode mode = Mode::dump;  // help and version end the parse; otherwise rule->mode
  bool json = false;
  bool html = false;
  bool typesOnly = false;
  const char* structName = nullptr;
  std::vector<std::string> structNames;  // --structs NAME[,NAME...] of --check, each given once or more
  bool allowNotCheckable = false;        // --allow-not-checkable of --check
  const char* layoutName = nullptr;      // --layout abi|packed of --check and --c
  LayoutMode layout = LayoutMode::abi;
  SdfDecodeOptions decode;
  std::vector<const char*> paths;
  std::vector<std::string> compilerOptions;  // after "--" in --check and --c with a header
  char** argv = nullptr;                     // the arguments as given, for sdfdump-clang
};

const char kUsage[] =
    "usage: sdfdump [--json] [--struct NAME | --types] FILE.sdf\n"
    "       sdfdump --diff [--json] OLD.sdf NEW.sdf\n"
    "       sdfdump --c FILE.sdf [HEADER [-- COMPILER OPTIONS]]\n"
    "       sdfdump --check [--json] [--structs NAME[,NAME...]] [--allow-not-checkable]\n"
    "               FILE.sdf HEADER [-- COMPILER OPTIONS]\n"
    "       sdfdump --html FILE.sdf > layout.html\n"
    "       sdfdump --html --diff OLD.sdf NEW.sdf > diff.html\n"
    "       sdfdump --decode NAME [--seek BYTES] [--skip RECORDS] [--count N] [--padding] [--json]\n"
    "               FILE.sdf DATA\n"
    "       sdfdump --help | --version\n";

const char kHelp[] =
    "\n"
    "Prints a structure definition file written by vx. A FILE (or DATA) of - is\n"
    "standard input.\n"
    "\n"
    "  (no option)    the header counts, each structure with one line per member\n"
    "                 (offset in decimal and hex, size, type name, marks), the type table\n"
    "  --json         every field of every record as JSON\n"
    "  --struct NAME  only the structures named NAME (with --json: {\"structs\": [...]});\n"
    "                 also --struct=NAME\n"
    "  --types        only the type table (with --json: {\"types\": [...]})\n"
    "  --diff         the structures, members and types added (+), removed (-) or\n"
    "                 changed (~) from OLD.sdf to NEW.sdf; with --json as one object\n"
    "  --c            C checks of the layouts: a _Static_assert per structure size and\n"
    "                 per member offset, to compile after the header (as it is; with\n"
    "                 --layout packed, under #pragma pack(1)); with the header, the\n"
    "                 names are the ones clang finds in it\n"
    "  --check        compares every structure with the layout clang gives the header\n"
    "                 (i686-linux-gnu unless the options name a target, vx's built-in\n"
    "                 names): equal, differs (the first member where they part and the\n"
    "                 cause), model-difference (a documented difference of vx's layout\n"
    "                 model, packed only) or not-checkable, and every structure the\n"
    "                 header defines that the file lacks: missing\n"
    "  --layout abi|packed  with --check and --c: the layout compared with (default\n"
    "                 abi). abi: the header as it is, laid out by the target's own\n"
    "                 rules (its alignment, #pragma pack, bit-field units), the layout\n"
    "                 of real data, which the listing's padding members give vx's file;\n"
    "                 32-bit targets only. packed: vx's own model, every record under\n"
    "                 #pragma pack(1) (the header's pack lines left out), bit-fields in\n"
    "                 the platform's units\n"
    "  --structs NAME[,NAME...]  with --check: only these structures (a file written\n"
    "                 with vx's /s:); may be given again\n"
    "  --allow-not-checkable  with --check: records C cannot check and clang's errors\n"
    "                 in the header do not fail the check\n"
    "  --html         a self-contained HTML page that draws every layout (with --diff:\n"
    "                 the changed structures, old and new side by side)\n"
    "  --decode NAME  the raw bytes of DATA read as records of the structure NAME (or\n"
    "                 of the structure a type NAME stands for): one line per member\n"
    "                 with its offset, name, type and value; with --json an array of records\n"
    "  --seek BYTES   start at that byte of DATA (default 0; decimal, or hex after 0x)\n"
    "  --skip RECORDS pass over that many whole records first (default 0)\n"
    "  --count N      decode N records (default 1; 0: every whole record the data holds)\n"
    "  --padding      show the bytes of padding members too (the gaps the target's\n"
    "                 compiler leaves, __vx_pad members): by default they are marked\n"
    "                 padding without a value\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "  --             the arguments after it are files, even when they begin with -;\n"
    "                 with --c and --check, those after the files are compiler options\n"
    "\n"
    "Exit status: 0 on success; 1 for a damaged or unreadable file, a structure\n"
    "that is not in the file, a failed write of the output or memory that ran\n"
    "out; 2 for wrong arguments. With --diff (also --html --diff): 0 when the\n"
    "layouts are equal, 1 when they differ, 2 for wrong arguments, a bad file, a\n"
    "failed write or memory that ran out.\n"
    "With --check: 0 when every structure is equal or a model-difference, 1 when\n"
    "one differs, is missing or is not checkable, 2 when clang finds errors in the\n"
    "header, for wrong arguments, a file that cannot be read, or the abi layout of a\n"
    "target whose pointers are not 4 bytes.\n"
    "With --decode: 0 when every record was whole, 1 when the data ends inside or\n"
    "before a record or a record passes a million values or 256 MiB of output, 2\n"
    "for wrong arguments, an unknown NAME, a malformed number, a seek past the end,\n"
    "a file that cannot be read or is damaged, or memory that ran out.\n";

// Says what is wrong with the arguments, then the usage, on standard error; false.
bool argumentError(const std::string& message) {
  std::fprintf(stderr, "sdfdump: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return false;
}

// The rule of the mode chosen by flag, or nullptr when flag chooses no mode.
const ModeRule* findModeRule(const std::string& flag) {
  for (const ModeRule& rule : kModeRules) {
    if (rule.flag != nullptr && flag == rule.flag) return &rule;
  }
  return nullptr;
}

// Where the value of an option that takes one goes, with the value's name for
// messages; nullptr for an option without a value.
const char** valueSlot(const std::string& name, Options& options, const char*& what) {
  if (name == "--struct") return what = "a structure name: --struct NAME", &options.structName;
  if (name == "--decode") return what = "a structure or type name: --decode NAME", &options.decode.name;
  if (name == "--seek") return what = "a byte offset: --seek BYTES", &options.decode.seek;
  if (name == "--skip") return what = "a record count: --skip RECORDS", &options.decode.skip;
  if (name == "--count") return what = "a record count: --count N", &options.decode.count;
  if (name == "--layout") return what = "a layout: --layout abi|packed", &options.layoutName;
  return nullptr;
}

// Chooses the mode of rule; false, after saying why, when another was chosen.
bool chooseMode(const ModeRule* rule, Options& options) {
  if (options.rule->flag != nullptr && options.rule != rule) {
    return argumentError(std::string(options.rule->flag) + " and " + rule->flag + " cannot be combined");
  }
  options.rule = rule;
  return true;
}

// Reads the value of an option: the text after "=" in the same argument, else
// the next argument (index moves past it); false, after saying why, when there is none.
bool readValue(int argc, char** argv, int& index, const char* equals, const char** slot, const char* what) {
  const char* arg = argv[index];
  std::string name = equals != nullptr ? std::string(arg, equals) : std::string(arg);
  if (equals != nullptr) {
    *slot = equals + 1;
  } else if (index + 1 < argc) {
    *slot = argv[++index];
  } else {
    return argumentError("option " + name + " needs " + what);
  }
  return true;
}

// Reads the names of --structs NAME[,NAME...] (the option may be given again);
// false, after saying why, when there is no value or a name in it is empty.
bool readStructNames(int argc, char** argv, int& index, const char* equals, Options& options) {
  const char* value = nullptr;
  if (!readValue(argc, argv, index, equals, &value, "structure names: --structs NAME[,NAME...]")) return false;
  std::string names = value;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = names.find(',', start);
    std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name.empty()) return argumentError("--structs " + names + ": an empty structure name");
    options.structNames.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Reads one argument that begins with "-" (not "-" or "--" alone); false, after
// saying why, when it is unknown, lacks its value or names a second mode.
bool readOption(int argc, char** argv, int& index, Options& options) {
  const char* arg = argv[index];
  const char* equals = std::strncmp(arg, "--", 2) == 0 ? std::strchr(arg, '=') : nullptr;
  std::string name = equals != nullptr ? std::string(arg, equals) : std::string(arg);
  const char* what = nullptr;
  if (name == "--structs") return readStructNames(argc, argv, index, equals, options);
  if (const char** slot = valueSlot(name, options, what)) {
    if (*slot != nullptr) return argumentError("option " + name + " given twice");
    if (!readValue(argc, argv, index, equals, slot, what)) return false;
    return name != "--decode" || chooseMode(findModeRule(name), options);
  }
  if (equals != nullptr) return argumentError("option " + name + " takes no value (" + arg + ")");
  if (name == "--help" || name == "-h") {
    options.mode = Mode::help;
  } else if (name == "--version") {
    options.mode = Mode::version;
  } else if (name == "--json") {
    options.json = true;
  } else if (name == "--html") {
    options.html = true;
  } else if (name == "--types") {
    options.typesOnly = true;
  } else if (name == "--padding") {
    options.decode.showPadding = true;
  } else if (name == "--allow-not-checkable") {
    options.allowNotCheckable = true;
  } else if (const ModeRule* rule = findModeRule(name)) {
    return chooseMode(rule, options);
  } else {
    return argumentError("unknown option " + name);
  }
  return true;
}

// The number of files as a phrase: "no file", "1 file", "3 files".
std::string fileCount(std::size_t count) {
  if (count == 0) return "no file";
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// Checks that the modifiers fit the chosen mode; false after saying why.
bool checkModifiers(const Options& options) {
  const ModeRule& rule = *options.rule;
  std::string flag = rule.flag != nullptr ? rule.flag : "the dump";
  if (options.typesOnly && options.structName != nullptr) return argumentError("--struct and --types cannot be combined");
  if (options.json && options.html) return argumentError("--json and --html cannot be combined");
  if (options.json && !rule.takesJson) return argumentError("--json cannot be used with " + flag);
  if (options.html && !rule.takesHtml) return argumentError("--html cannot be used with " + flag);
  bool filtered = options.typesOnly || options.structName != nullptr;
  if (filtered && (!rule.takesSelection || options.html)) {
    return argumentError(std::string(options.typesOnly ? "--types" : "--struct") + " cannot be used with " +
                         (options.html ? "--html" : flag));
  }
  if (!options.structNames.empty() && rule.mode != Mode::check) {
    return argumentError("--structs can be used only with --check");
  }
  if (options.allowNotCheckable && rule.mode != Mode::check) {
    return argumentError("--allow-not-checkable can be used only with --check");
  }
  if (options.layoutName != nullptr && rule.mode != Mode::check && rule.mode != Mode::cChecks) {
    return argumentError("--layout can be used only with --check and --c");
  }
  const char* decodeNumber = options.decode.seek != nullptr ? "--seek"
                             : options.decode.skip != nullptr ? "--skip"
                             : options.decode.count != nullptr ? "--count"
                                                               : nullptr;
  if (decodeNumber != nullptr && rule.mode != Mode::decode) {
    return argumentError(std::string(decodeNumber) + " can be used only with --decode NAME");
  }
  if (options.decode.showPadding && rule.mode != Mode::decode) {
    return argumentError("--padding can be used only with --decode NAME");
  }
  return true;
}

// Checks that the files fit the chosen mode; false after saying why.
bool checkFiles(const Options& options) {
  const ModeRule& rule = *options.rule;
  std::string flag = rule.flag != nullptr ? rule.flag : "";
  if (options.paths.size() < rule.minFiles || options.paths.size() > rule.maxFiles) {
    std::string wanted = flag.empty() ? "expected " : flag + " expects ";
    return argumentError(wanted + rule.expected + ", got " + fileCount(options.paths.size()));
  }
  if (!options.compilerOptions.empty() && options.paths.size() < rule.maxFiles) {
    return argumentError(flag + " takes compiler options only after the header: " + rule.expected);
  }
  std::size_t fromInput = 0;
  for (const char* path : options.paths) fromInput += std::strcmp(path, "-") == 0;
  if (fromInput > 1) return argumentError("standard input (-) can be read only once");
  if (rule.takesCompilerOptions && options.paths.size() == 2 && std::strcmp(options.paths[1], "-") == 0) {
    return argumentError(flag + " needs the HEADER as a file: clang reads it by its path, not from standard input");
  }
  return true;
}

// Fills options from the arguments; false, after saying why, for a wrong argument
// or combination. --help and --version end the parse at once. A "--" ends the
// options; for a mode that takes compiler options, a "--" that follows its files
// begins them.
bool parseArguments(int argc, char** argv, Options& options) {
  options.argv = argv;
  bool optionsEnd = false;
  bool compilerOptions = false;
  for (int index = 1; index < argc; ++index) {
    const char* arg = argv[index];
    if (compilerOptions) {
      options.compilerOptions.push_back(arg);
    } else if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
      options.paths.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      optionsEnd = true;
      compilerOptions = options.rule->takesCompilerOptions && options.paths.size() >= options.rule->minFiles;
    } else {
      if (!readOption(argc, argv, index, options)) return false;
      if (options.mode == Mode::help || options.mode == Mode::version) return true;
    }
  }
  options.mode = options.rule->mode;
  if (options.layoutName != nullptr && !parseLayoutMode(options.layoutName, options.layout)) {
    return argumentError(std::string("--layout ") + options.layoutName + ": expected abi or packed");
  }
  return checkModifiers(options) && checkFiles(options);
}

// The structures named name, as text or as {"structs": [...]}; empty when there is none.
std::string selectStructs(const SdfFile& file, const char* name, bool json) {
  std::string out;
  for (const SdfStruct& structure : file.structs) {
    if (structure.name != name) continue;
    if (!json) {
      out += formatStructText(structure);
      continue;
    }
    out += out.empty() ? "{\"structs\": [\n  " : ",\n  ";
    out += formatStructJson(structure, "  ");
  }
  if (json && !out.empty()) out += "]}\n";
  return out;
}

// Writes the type table alone: as text, or as {"types": [...]}, a line at a time.
void writeTypes(const SdfFile& file, bool json) {
  if (!json) {
    printText("types\n");
    for (std::size_t index = 0; index < file.types.size(); ++index) {
      printText(formatTypeText(file.types[index], index + 1));
    }
    return;
  }
  printText("{\"types\": [");
  for (std::size_t index = 0; index < file.types.size(); ++index) {
    printText((index ? ",\n  " : "\n  ") + formatTypeJson(file.types[index], index + 1));
  }
  printText("]}\n");
}

// The dump of one file, whole or filtered; 1 when the file is bad or the structure missing.
int runDump(const Options& options) {
  SdfFile file;
  if (!loadSdf(options.paths[0], file)) return 1;
  if (options.structName != nullptr) {
    std::string text = selectStructs(file, options.structName, options.json);
    if (text.empty()) {
      std::fprintf(stderr, "sdfdump: %s: no structure named %s\n", fileDisplayName(options.paths[0]).c_str(), options.structName);
      return 1;
    }
    printText(text);
  } else if (options.typesOnly) {
    writeTypes(file, options.json);
  } else if (options.json) {
    writeSdfJson(file, stdout);
  } else {
    writeSdfText(file, stdout);
  }
  return 0;
}

// The diff of two files: 0 when equal, 1 when they differ, 2 when a file is bad.
int runDiff(const Options& options) {
  SdfFile oldFile;
  SdfFile newFile;
  if (!loadSdf(options.paths[0], oldFile) || !loadSdf(options.paths[1], newFile)) return 2;
  SdfDiff diff = diffSdf(oldFile, newFile);
  printText(options.json ? formatDiffJson(diff) : formatDiffText(diff));
  return sdfLayoutsEqual(diff) ? 0 : 1;
}

// The page of one file, or with --diff of two: the statuses of the dump and the diff.
int runHtml(const Options& options) {
  if (options.mode == Mode::diff) {
    SdfFile oldFile;
    SdfFile newFile;
    if (!loadSdf(options.paths[0], oldFile) || !loadSdf(options.paths[1], newFile)) return 2;
    SdfDiff diff = diffSdf(oldFile, newFile);
    writeDiffPage(oldFile, fileDisplayName(options.paths[0]), newFile, fileDisplayName(options.paths[1]),
                  formatDiffJson(diff), stdout);
    return sdfLayoutsEqual(diff) ? 0 : 1;
  }
  SdfFile file;
  if (!loadSdf(options.paths[0], file)) return 1;
  writeLayoutPage(file, fileDisplayName(options.paths[0]), stdout);
  return 0;
}

#if VX_SDFDUMP_CLANG
// The C checks of one file, with the header's names when it is given; 1 when a file is bad.
int runCChecks(const Options& options) {
  SdfFile file;
  if (!loadSdf(options.paths[0], file)) return 1;
  if (options.paths.size() == 1) {
    printText(formatCChecks(file, options.layout));
    return 0;
  }
  CLayouts layouts;
  if (!loadHeaderLayouts(options.paths[1], options.compilerOptions, layouts, options.layout, true))
    return layouts.mode == LayoutMode::abi && layouts.pointerBytes != 0 && layouts.pointerBytes != 4 ? 2 : 1;
  printText(formatCChecks(file, cNamesFromHeader(file, layouts), options.layout, layouts.macros));
  return 0;
}

// The check of FILE.sdf against HEADER, with the selection and leniency asked for.
int runCheck(const Options& options) {
  CheckCommand command;
  command.json = options.json;
  command.allowNotCheckable = options.allowNotCheckable;
  command.selection.all = options.structNames.empty();
  command.selection.names = options.structNames;
  command.compilerOptions = options.compilerOptions;
  command.layout = options.layout;
  return runCheckCommand(options.paths[0], options.paths[1], command);
}
#else
// Runs sdfdump-clang on the same arguments in place of this process, for a
// mode that reads C; when it cannot be run, says why and returns the mode's
// status for trouble.
int runWithClang(const Options& options, int troubleStatus) {
  std::string helper = findHelperProgram("sdfdump-clang");
  if (helper.empty()) {
    std::fprintf(stderr,
                 "sdfdump: %s reads C through sdfdump-clang, which is neither beside sdfdump nor in the libexec/vx "
                 "directory of its installation\n",
                 options.rule->flag);
    return troubleStatus;
  }
  std::fflush(stdout);
  execv(helper.c_str(), options.argv);
  std::fprintf(stderr, "sdfdump: cannot run %s: %s\n", helper.c_str(), std::strerror(errno));
  return troubleStatus;
}

// The C checks of one file; with a header, sdfdump-clang writes them.
int runCChecks(const Options& options) {
  if (options.paths.size() > 1) return runWithClang(options, 1);
  SdfFile file;
  if (!loadSdf(options.paths[0], file)) return 1;
  printText(formatCChecks(file));
  return 0;
}

// The check of FILE.sdf against HEADER: sdfdump-clang's.
int runCheck(const Options& options) { return runWithClang(options, 2); }
#endif

// The records of DATA read by a structure of FILE.sdf.
int runDecodeMode(Options options) {
  options.decode.json = options.json;
  options.decode.sdfPath = options.paths[0];
  options.decode.dataPath = options.paths[1];
  return runDecode(options.decode);
}

// Runs the chosen mode; its exit status.
int runMode(const Options& options) {
  if (options.html && (options.mode == Mode::dump || options.mode == Mode::diff)) return runHtml(options);
  switch (options.mode) {
    case Mode::help:
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    case Mode::version:
      std::printf("sdfdump (vx) %s\n", VX_VERSION);
      return 0;
    case Mode::diff:
      return runDiff(options);
    case Mode::cChecks:
      return runCChecks(options);
    case Mode::check:
      return runCheck(options);
    case Mode::decode:
      return runDecodeMode(options);
    case Mode::dump:
      break;
  }
  return runDump(options);
}

// The status of a mode for trouble that is not the data's: 2 for the modes
// whose 1 says something of the files (they differ, a record is short, a
// structure differs), else 1.
int troubleStatus(const Options& options) {
  return options.mode == Mode::diff || options.mode == Mode::decode || options.mode == Mode::check ? 2 : 1;
}

// Flushes standard output; a failed write there (a full disk, a closed pipe) is
// reported with its reason and turns status into the mode's status for trouble.
int finishOutput(const Options& options, int status) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "sdfdump: standard output: %s\n", std::strerror(errno));
  return troubleStatus(options);
}

// Runs the chosen mode; when memory runs out on the way, says so, naming the
// files, and returns the mode's status for trouble.
int runModeWithin(const Options& options) {
  try {
    return runMode(options);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::string files;
    for (const char* path : options.paths) files += (files.empty() ? "" : ", ") + fileDisplayName(path);
    std::fprintf(stderr, "sdfdump: %s: out of memory\n", files.c_str());
    return troubleStatus(options);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) return 2;
  return finishOutput(options, runModeWithin(options));
}
