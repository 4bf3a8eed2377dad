/*
 * Turns the arguments of a vx-header run into a HeaderOptions and holds its usage and help texts.
 * parseHeaderOptions walks the arguments with one index, which readOption moves forward over the
 * values it consumes. A false return from readOption means two things, told apart by the error
 * text: filled, the option is wrong; empty, the argument is not an option known here and may be
 * the header. Rules that involve several options wait for missingParts, after the walk, so options
 * may come in either order, before or after HEADER.
 */
#include "header/header.h"

#include <cstddef>

#include "programs/diagnostic_style.h"

// A const array at namespace scope is private to its source file unless an extern declaration
// comes first, so the header that declares it must stay included above. The option names here and
// in the help are plain text: an option added to readOption has to be added to both by hand.
const char kHeaderUsage[] =
    "usage: vx-header [-I DIR]... [-D NAME[=V]]... [-U NAME]... [--target T]\n"
    "                 [--layout abi|packed] [--model-rules] [--all-records]\n"
    "                 HEADER -o OUT.sdf [--check] [--structs NAME,...] [--16] [--l]\n"
    "                 [-MD -MF DEPFILE] [--werror] [-q] [--color[=WHEN]] [--json]\n"
    "                 [-fno-caret-diagnostics] [-- COMPILER OPTIONS]\n"
    "       vx-header --raw HEADER -o OUT.sdf [--structs NAME,...] [--16] [--l]\n"
    "                 [-MD -MF DEPFILE] [--werror] [-q]\n"
    "       vx-header --help | --version\n";

// Begins with a newline so that a blank line parts it from the usage lines printed before it.
const char kHeaderHelp[] =
    "\n"
    "Compiles a C header into a structure definition file: the listing is made\n"
    "as vx-listing makes it, vx compiles it in a scratch directory, and with\n"
    "--check the layouts are compared with clang's, as sdfdump --check compares\n"
    "them, from the same parse of the header. vx's messages are\n"
    "printed on standard error as FILE:LINE: warning: TEXT (or error:), FILE and\n"
    "LINE those of the header. OUT is replaced only when the run succeeds\n"
    "(with its permissions kept; a link is replaced, not written through).\n"
    "A HEADER of - is standard input.\n"
    "\n"
    "  -I DIR, -D NAME[=V], -U NAME, --target T, --model-rules, --all-records\n"
    "                     the listing's options (also -IDIR, -DNAME, -UNAME); the\n"
    "                     target's pointers must be of 4 bytes\n"
    "  --layout abi       (the default) the layout the target's compiler gives the\n"
    "                     header; vx lays every record out packed, so the listing\n"
    "                     writes the target's gaps as padding members (__vx_padN)\n"
    "                     and its bit-field units where the target places them\n"
    "  --layout packed    vx's own layout: the members back to back, as if under\n"
    "                     #pragma pack(1); the check compares the same layout\n"
    "  -o OUT.sdf         the definition file to write\n"
    "  --check            check the layouts against clang with the same target and options\n"
    "  --structs NAME,... write only these structures, named by tag or typedef name\n"
    "                     (also NAME NAME ...: the C names that follow); each must be\n"
    "                     in the file\n"
    "  --16, --l          vx's /16 and /l\n"
    "  -MD -MF DEPFILE    write a make rule: OUT depends on every file the header read\n"
    "  --werror           make every warning an error\n"
    "  -q                 print errors only\n"
    "  --color[=WHEN]     colour the diagnostics as clang does: auto (on a terminal,\n"
    "                     unless NO_COLOR is set; the default), always, never\n"
    "  --json             print the diagnostics and the summary as one JSON object on\n"
    "                     standard output instead\n"
    "  -fno-caret-diagnostics\n"
    "                     no source line and caret under a diagnostic at a column\n"
    "  --raw              HEADER is written for vx as it is: vx compiles it without a\n"
    "                     listing, its messages at the header's own lines\n"
    "  -- OPTIONS         passed to the preprocessor and to the check's clang\n"
    "\n"
    "Exit status: 0 success; 1 vx, the check or --werror failed; 2 wrong arguments\n"
    "or unreadable input.\n";

namespace {

// The options of the listing that take a value, alone or joined to it (-IDIR).
bool isListingValueOption(const std::string& arg) { return arg == "-I" || arg == "-D" || arg == "-U"; }
bool isJoinedListingOption(const std::string& arg) {
  // The length test leaves a bare "-I" to the branch that takes the next argument as its value.
  return arg.size() > 2 && (arg.rfind("-I", 0) == 0 || arg.rfind("-D", 0) == 0 || arg.rfind("-U", 0) == 0);
}

// Takes the value of the option at args[at] into value; false (with why) when there is none.
bool takeValue(const std::vector<std::string>& args, std::size_t& at, std::string& value, std::string& error) {
  // On success at rests on the value, not past it, since the caller's loop makes the last step.
  // The value is not inspected, so one that begins with '-' is taken too.
  if (at + 1 >= args.size()) {
    error = "option " + args[at] + " needs a value";
    return false;
  }
  value = args[++at];
  return true;
}

// Reads one option of the listing or of the run at args[at]; false when the
// argument is none of them (error stays empty) or when its value is missing.
bool readOption(const std::vector<std::string>& args, std::size_t& at, HeaderOptions& options, std::string& error) {
  // A reference to the element, not to the position: it still names the option after takeValue has
  // moved at.
  const std::string& arg = args[at];
  std::string value;
  if (isListingValueOption(arg)) {
    if (!takeValue(args, at, value, error)) return false;
    options.listingArgs.insert(options.listingArgs.end(), {arg, value});
  } else if (isJoinedListingOption(arg)) {
    // Both spellings end up as two entries: "-DX=1" is stored as "-D", "X=1", just like "-D X=1".
    options.listingArgs.insert(options.listingArgs.end(), {arg.substr(0, 2), arg.substr(2)});
  } else if (arg == "--layout" || arg.rfind("--layout=", 0) == 0) {
    // 9 is the length of "--layout=". Nothing after the '=' gives an empty value, which the next
    // test refuses.
    if (arg != "--layout") value = arg.substr(9);
    else if (!takeValue(args, at, value, error)) return false;
    if (value != "abi" && value != "packed") {
      error = "unknown layout '" + value + "': --layout abi|packed";
      return false;
    }
    options.layout = value;
  } else if (arg == "--target") {
    if (!takeValue(args, at, options.target, error)) return false;
  } else if (arg == "-fno-caret-diagnostics") {
    options.snippets = false;
  } else if (arg == "-o" || arg == "-MF") {
    std::string& into = arg == "-o" ? options.output : options.depfile;
    // An empty string stands for "not given yet", so options must arrive here with output and
    // depfile empty. Other valued options, such as --target, let the last one win.
    if (!into.empty()) {
      error = "option " + arg + " is given twice";
      return false;
    }
    if (!takeValue(args, at, into, error)) return false;
  } else if (arg == "--color" || arg.rfind("--color=", 0) == 0) {
    // The mode comes only after '=': in "--color never" the second word is read as the HEADER. The
    // parsed mode serves just to validate; the text itself is what options keeps.
    options.color = arg == "--color" ? "always" : arg.substr(8);
    ColourMode mode;
    if (!parseColourMode(options.color, mode)) error = "option --color takes auto, always or never, not '" + options.color + "'";
    return error.empty();
  } else if (arg == "--structs" || arg.rfind("--structs=", 0) == 0) {
    // The count before tells whether a name was added, as names may already be there from an
    // earlier --structs.
    std::size_t before = options.structs.size();
    // takeStructureValues returns the index after the last argument it took, hence the - 1. In
    // "--structs A,B C foo.h" with --structs at 0, it takes A, B and C, stops at foo.h because of
    // the '.', and returns 3, so at becomes 2. With nothing taken at stays on --structs and the
    // count is unchanged.
    if (arg != "--structs") takeStructureValues({arg.substr(10)}, 0, options.structs);
    else at = takeStructureValues(args, at + 1, options.structs) - 1;
    if (options.structs.size() == before) error = "option --structs needs at least one structure name";
    return error.empty();
  } else {
    bool* flag = arg == "--check"         ? &options.check
                 : arg == "--16"          ? &options.pointers16
                 : arg == "--l"           ? &options.pointersLong
                 : arg == "--model-rules" ? &options.modelRules
                 : arg == "--all-records" ? &options.allRecords
                 : arg == "--raw"         ? &options.raw
                 : arg == "--json"        ? &options.json
                 : arg == "-MD"           ? &options.dependencies
                 : arg == "--werror"      ? &options.werror
                 : arg == "-q"            ? &options.quiet
                 : arg == "-h" || arg == "--help" ? &options.help
                 : arg == "--version"     ? &options.version
                                          : nullptr;
    // No error text here: the caller decides between a HEADER and an unknown option.
    if (flag == nullptr) return false;
    *flag = true;
  }
  return true;
}

// What the finished options lack or hold in contradiction; empty when they make a run.
std::string missingParts(const HeaderOptions& options) {
  // Help and version need neither header nor output, but a wrong argument beside them has already
  // ended the parse.
  if (options.help || options.version) return {};
  if (options.header.empty()) return "no HEADER given";
  if (options.output.empty()) return "no output given: -o OUT.sdf";
  if (options.dependencies && options.depfile.empty()) return "-MD needs the dependency file: -MF DEPFILE";
  // -MF alone is refused rather than taken to imply -MD.
  if (!options.dependencies && !options.depfile.empty()) return "-MF DEPFILE is written with -MD";
  if (options.modelRules && options.layout != "packed")
    return "--model-rules keeps vx's own sizes, which the target's layout cannot pad: give --layout packed with it";
  // The output is the rule's target, so its name matters only when a rule is written.
  if (std::string why = makeCannotRead(options.output); options.dependencies && !why.empty())
    return "-MD cannot name " + options.output + " in a make rule: " + why;
  if (options.raw && (!options.listingArgs.empty() || !options.target.empty() || options.modelRules ||
                      options.allRecords || !options.compilerArgs.empty()))
    return "--raw takes no options of the listing (-I, -D, -U, --target, --model-rules, --all-records, --)";
  return {};
}

}  // namespace

// Adds to options without clearing them, so pass a fresh object.
std::string parseHeaderOptions(const std::vector<std::string>& args, HeaderOptions& options) {
  std::string error;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "--") {
      // Taken verbatim, even words that are options of this program; HEADER and -o must therefore
      // come before "--".
      options.compilerArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
      break;
    }
    if (readOption(args, at, options, error)) continue;
    if (!error.empty()) return error;
    // A lone "-" has size 1 and passes on as the HEADER for standard input.
    if (arg.size() > 1 && arg[0] == '-') return "unknown option " + arg;
    if (!options.header.empty()) return "one HEADER only, got " + options.header + " and " + arg;
    options.header = arg;
  }
  return missingParts(options);
}
