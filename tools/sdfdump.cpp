// sdfdump: prints a structure definition file as readable text or JSON, shows
// one structure or the type table alone, compares the layouts of two files, or
// writes C checks of the layouts.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdf_c_checks.h"
#include "sdf_check_run.h"
#include "sdf_diff.h"
#include "sdf_file.h"

namespace {

enum class Mode { dump, diff, cChecks, check, help };

struct Options {
  Mode mode = Mode::dump;
  bool json = false;
  bool typesOnly = false;
  const char* structName = nullptr;
  std::vector<const char*> paths;
  std::vector<std::string> compilerOptions;  // after "--" in --check and --c with a header
};

const char kUsage[] =
    "usage: sdfdump [--json] [--struct NAME | --types] FILE.sdf\n"
    "       sdfdump --diff [--json] OLD.sdf NEW.sdf\n"
    "       sdfdump --c FILE.sdf [HEADER [-- COMPILER OPTIONS]]\n"
    "       sdfdump --check [--json] FILE.sdf HEADER [-- COMPILER OPTIONS]\n"
    "       sdfdump --help\n";

const char kHelp[] =
    "\n"
    "Prints a structure definition file written by vx.\n"
    "\n"
    "  (no option)    the header counts, each structure with one line per member\n"
    "                 (offset in decimal and hex, size, type name, marks), the type table\n"
    "  --json         every field of every record as JSON\n"
    "  --struct NAME  only the structures named NAME (with --json: {\"structs\": [...]})\n"
    "  --types        only the type table (with --json: {\"types\": [...]})\n"
    "  --diff         the structures, members and types added (+), removed (-) or\n"
    "                 changed (~) from OLD.sdf to NEW.sdf; with --json as one object\n"
    "  --c            C checks of the layouts: a _Static_assert per structure size and\n"
    "                 per member offset, to compile after the header under #pragma pack(1);\n"
    "                 with the header, the names are the ones clang finds in it\n"
    "  --check        compares every structure with the layout clang gives the header\n"
    "                 (i686, #pragma pack(1), vx's built-in names): equal, differs (the\n"
    "                 first member where they part and the cause), model-difference (a\n"
    "                 documented difference of vx's layout model) or not-checkable\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 on success; 1 for a damaged or unreadable file or a structure\n"
    "that is not in the file; 2 for wrong arguments. With --diff: 0 when the\n"
    "layouts are equal, 1 when they differ, 2 for wrong arguments or a bad file.\n"
    "With --check: 0 when every checked structure is equal or a model-difference,\n"
    "1 when one differs or none could be checked, 2 for wrong arguments or a file\n"
    "that cannot be read.\n";

// The usage on standard error; status 2.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Reads one option; false when it is unknown, lacks its value or names a second
// mode. Moves index past a value.
bool readOption(int argc, char** argv, int& index, Options& options) {
  const char* arg = argv[index];
  if (std::strcmp(arg, "--json") == 0) {
    options.json = true;
  } else if (std::strcmp(arg, "--types") == 0) {
    options.typesOnly = true;
  } else if (std::strcmp(arg, "--struct") == 0) {
    if (index + 1 >= argc) return false;
    options.structName = argv[++index];
  } else if (std::strcmp(arg, "--diff") == 0 && options.mode == Mode::dump) {
    options.mode = Mode::diff;
  } else if (std::strcmp(arg, "--c") == 0 && options.mode == Mode::dump) {
    options.mode = Mode::cChecks;
  } else if (std::strcmp(arg, "--check") == 0 && options.mode == Mode::dump) {
    options.mode = Mode::check;
  } else {
    return false;
  }
  return true;
}

// Fills options from the arguments; returns false for a wrong combination.
bool parseArguments(int argc, char** argv, Options& options) {
  bool optionsEnd = false;
  for (int index = 1; index < argc; ++index) {
    const char* arg = argv[index];
    if (!optionsEnd && std::strcmp(arg, "--help") == 0) {
      options.mode = Mode::help;
      return true;
    }
    if (!optionsEnd && std::strcmp(arg, "--") == 0) {
      optionsEnd = true;
    } else if (optionsEnd && (options.mode == Mode::check || options.mode == Mode::cChecks) &&
               options.paths.size() == 2) {
      options.compilerOptions.push_back(arg);
    } else if (!optionsEnd && std::strncmp(arg, "--", 2) == 0) {
      if (!readOption(argc, argv, index, options)) return false;
    } else {
      options.paths.push_back(arg);
    }
  }
  bool filtered = options.typesOnly || options.structName != nullptr;
  if (options.typesOnly && options.structName != nullptr) return false;
  if (options.mode == Mode::dump) return options.paths.size() == 1;
  if (options.mode == Mode::diff) return options.paths.size() == 2 && !filtered;
  if (options.mode == Mode::check) return options.paths.size() == 2 && !filtered;
  if (options.paths.size() == 1 && !options.compilerOptions.empty()) return false;
  return (options.paths.size() == 1 || options.paths.size() == 2) && !filtered && !options.json;
}

// Reads a file; on a failure says why on standard error.
bool load(const char* path, SdfFile& file) {
  std::string error = readSdf(path, file);
  if (error.empty()) return true;
  std::fprintf(stderr, "sdfdump: %s: %s\n", path, error.c_str());
  return false;
}

// Writes text to standard output as it is.
void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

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

// The type table alone as {"types": [...]}.
std::string typesJson(const SdfFile& file) {
  std::string out = "{\"types\": [";
  for (std::size_t index = 0; index < file.types.size(); ++index) {
    out += index ? ",\n  " : "\n  ";
    out += formatTypeJson(file.types[index], index + 1);
  }
  return out + "]}\n";
}

// The dump of one file, whole or filtered; 1 when the file is bad or the structure missing.
int runDump(const Options& options) {
  SdfFile file;
  if (!load(options.paths[0], file)) return 1;
  if (options.structName != nullptr) {
    std::string text = selectStructs(file, options.structName, options.json);
    if (text.empty()) {
      std::fprintf(stderr, "sdfdump: %s: no structure named %s\n", options.paths[0], options.structName);
      return 1;
    }
    print(text);
  } else if (options.typesOnly) {
    print(options.json ? typesJson(file) : formatTypesText(file));
  } else {
    print(options.json ? formatSdfJson(file) : formatSdfText(file));
  }
  return 0;
}

// The diff of two files: 0 when equal, 1 when they differ, 2 when a file is bad.
int runDiff(const Options& options) {
  SdfFile oldFile;
  SdfFile newFile;
  if (!load(options.paths[0], oldFile) || !load(options.paths[1], newFile)) return 2;
  SdfDiff diff = diffSdf(oldFile, newFile);
  print(options.json ? formatDiffJson(diff) : formatDiffText(diff));
  return sdfLayoutsEqual(diff) ? 0 : 1;
}

// The C checks of one file, with the header's names when it is given; 1 when a file is bad.
int runCChecks(const Options& options) {
  if (options.paths.size() == 2) return runCChecksCommand(options.paths[0], options.paths[1], options.compilerOptions);
  SdfFile file;
  if (!load(options.paths[0], file)) return 1;
  print(formatCChecks(file));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) return usage();
  switch (options.mode) {
    case Mode::help:
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    case Mode::diff:
      return runDiff(options);
    case Mode::cChecks:
      return runCChecks(options);
    case Mode::check:
      return runCheckCommand(options.paths[0], options.paths[1], options.compilerOptions, options.json);
    case Mode::dump:
      break;
  }
  return runDump(options);
}
