// The command line of vx-listing: its options, the usage and the help.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "listing/parts.h"

namespace {

// Turns the argument list of vx-listing into a ListingOptions, in a single pass from left to
// right. Help and version text goes to standard output and ends the run at once, while a mistake
// prints one line and the usage to the messages stream and yields status 2. Rules that join
// several options are checked only after the pass, since the options may come in any order. The
// caller goes on to parse the header only when it gets a negative result.
const char kUsage[] =
    "usage: vx-listing [-I DIR]... [-D NAME[=V]]... [-U NAME]... [--target T] [--layout abi|packed]\n"
    "                  [--model-rules] [--all-records] [--color[=WHEN]]\n"
    "                  [-fno-caret-diagnostics] [-MF DEPFILE [-MT TARGET]] HEADER|-\n"
    "                  [-o OUT.lst] [-- COMPILER OPTIONS]\n";

void printHelp() {
  // The usage is passed as an argument, not as the format, so a percent sign in it would print as
  // it stands.
  std::printf("%s", kUsage);
  // This text is itself the format: its one %s takes kListingDefaultTarget, and a literal percent
  // sign added here must be doubled.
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
      kListingDefaultTarget);
}

// The status after --help or --version: 0 when standard output took the whole text, else 1 with why.
int finishStandardOutput(std::FILE* messages, const char* what) {
  // printf may only fill a buffer, so a full disk can show up first at the flush; ferror also
  // catches a write that failed earlier, while the text was being printed.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(messages, "%s: error: cannot write %s to standard output: %s\n", kListingProgram, what, std::strerror(errno));
  return 1;
}

// Reports a wrong command line with the usage; status 2.
int wrongArguments(std::FILE* messages, const std::string& text) {
  std::fprintf(messages, "%s: %s\n%s", kListingProgram, text.c_str(), kUsage);
  return 2;
}

}  // namespace

// Fields are filled as the options are met, so after a status of 0 or more options may be half
// set; runListingWhole then returns without using it.
int parseListingArguments(const std::vector<std::string>& args, ListingOptions& options, std::FILE* messages) {
  bool layoutGiven = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // Takes the value of a two-character option, attached or separate: "-Iinc" gives "inc" and
    // leaves at alone, "-I inc" takes the next argument and moves at past it. False means the
    // option came last, and into is then untouched.
    auto value = [&](const std::string& option, std::string& into) {
      if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 && option.size() == 2) {
        into = arg.substr(2);
        return true;
      }
      if (at + 1 >= args.size()) return false;
      // arg stays bound to the option's own element when at moves. The next argument is taken
      // whatever it looks like, even if it starts with a dash.
      into = args[++at];
      return true;
    };
    std::string text;
    if (arg == "--") {
      // The + 1 skips the "--" itself; when that is the last argument the range is empty. The
      // break still leads to the checks below, so HEADER must stand before "--".
      options.extra.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
      break;
    } else if (arg == "-h" || arg == "--help") {
      printHelp();
      return finishStandardOutput(messages, "the help");
    } else if (arg == "--version") {
      std::printf("%s %s\n", kListingProgram, VX_VERSION);
      return finishStandardOutput(messages, "the version");
    } else if (arg == "--model-rules") {
      options.modelRules = true;
    } else if (arg == "--layout" || arg.rfind("--layout=", 0) == 0) {
      if (arg != "--layout") {
        text = arg.substr(9);
      } else if (at + 1 < args.size()) {
        text = args[++at];
      } else {
        return wrongArguments(messages, "option --layout needs a layout: --layout abi|packed");
      }
      if (!parseLayoutMode(text, options.layout))
        return wrongArguments(messages, "unknown layout '" + text + "': --layout abi|packed");
      // An explicit abi and the default look the same in options.layout; this flag only picks the
      // wording of the --model-rules message.
      layoutGiven = true;
    } else if (arg == "--all-records") {
      options.allRecords = true;
    } else if (arg == "-fno-caret-diagnostics") {
      options.snippets = false;
    } else if (arg == "--color" || arg.rfind("--color=", 0) == 0) {
      // A bare --color means always and takes no further argument: in "--color never" the word
      // never would be read as HEADER.
      std::string when = arg == "--color" ? "always" : arg.substr(8);
      if (!parseColourMode(when, options.colour))
        return wrongArguments(messages, "option --color takes auto, always or never, not '" + when + "'");
    } else if (arg.rfind("-I", 0) == 0) {
      if (!value("-I", text)) return wrongArguments(messages, "option -I needs a directory: -I DIR");
      options.includes.push_back(text);
    } else if (arg.rfind("-D", 0) == 0 || arg.rfind("-U", 0) == 0) {
      std::string option = arg.substr(0, 2);
      if (!value(option, text)) return wrongArguments(messages, "option " + option + " needs a macro name");
      // Both kinds share one list with their prefix put back, "-D" and "A=1" becoming "-DA=1", so
      // that a -U after a -D of the same name keeps its place.
      options.macros.push_back(option + text);
    } else if (arg == "--target" || arg.rfind("--target=", 0) == 0) {
      // "--target=" has 9 characters, so a longer argument carries its value after the equals
      // sign; otherwise the next argument is the value. A repeated --target replaces the earlier
      // one, unlike -o.
      if (arg.size() > 9) {
        options.target = arg.substr(9);
      } else if (at + 1 < args.size()) {
        options.target = args[++at];
      } else {
        return wrongArguments(messages, "option --target needs a target triple: --target T");
      }
    } else if (arg == "-o" || arg == "-MF" || arg == "-MT") {
      if (at + 1 >= args.size()) return wrongArguments(messages, "option " + arg + " needs a file name");
      std::string& into = arg == "-o" ? options.output : arg == "-MF" ? options.depFile : options.depTarget;
      // A non-empty field is the mark that the option was already given.
      if (!into.empty()) return wrongArguments(messages, "option " + arg + " is given twice");
      into = args[++at];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return wrongArguments(messages, "unknown option " + arg);
    } else {
      if (!options.header.empty()) return wrongArguments(messages, "one HEADER only, got " + options.header + " and " + arg);
      options.header = arg;
    }
  }
  if (options.header.empty()) return wrongArguments(messages, "no HEADER given");
  // abi is the default, so --model-rules without any --layout is refused too.
  if (options.modelRules && options.layout == LayoutMode::abi)
    return wrongArguments(messages, std::string("--model-rules keeps vx's own sizes, which the target's layout cannot pad: ") +
                          (layoutGiven ? "give it with --layout packed, not abi" : "give --layout packed with it"));
  // The rule's target is the -MT value or else the -o path; with neither, writeDependencies would
  // have no name to put before the colon. -MT without -MF is accepted and has no effect.
  if (!options.depFile.empty() && options.depTarget.empty() && options.output.empty())
    return wrongArguments(messages, "-MF without -o needs -MT TARGET");
  return -1;
}

