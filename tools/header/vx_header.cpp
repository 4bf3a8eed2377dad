// vx-header: one command from a C header to a checked definition file. It
// makes the listing of the header in process (the library of vx-listing),
// runs vx on the listing in a scratch directory and, with --check, checks the
// result in process (the library of sdfdump --check) against the layouts of
// the listing's own parse of the header; vx's messages come out as
// diagnostics of the header's own files and lines, and the definition file is
// put in place only when the whole run succeeded.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "header/header.h"
#include "listing/run.h"
#include "programs/diagnostic_style.h"
#include "programs/programs.h"
#include "sdf/file.h"

namespace fs = std::filesystem;

namespace {

const char kProgram[] = "vx-header";
const char kStdinName[] = "<stdin>";
// The longest line of a program's standard error that is given a place.
constexpr std::size_t kLongestRewrittenLine = 4096;

// Exit statuses.
constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kWrongInput = 2;

// What one run knows as it goes: the options, its files, and what it has found.
struct HeaderRun {
  HeaderOptions options;
  ScratchDirectory scratch;
  std::string headerPath;     // the header the listing and the check read
  std::string stdinCopy;      // the scratch copy of a header read once: standard input, a pipe, a FIFO
  std::string copyShownAs;    // the name diagnostics give that copy: <stdin>, or HEADER as given
  std::string listing;        // the listing's text
  LineMap map;                // and its line map
  ListingParse listed;        // what the check takes of the listing's parse (with --check)
  std::vector<ConsoleMessage> vxMessages;  // vx's messages on the listing
  std::string vxConsole;      // and its console text as vx wrote it
  int warnings = 0;
  int errors = 0;
  int promoted = 0;           // of the errors, the warnings --werror made errors
  int structures = 0;
  std::string checkCounts;    // the check's closing counts line
  std::string reason;         // why the run failed; empty while it has not
  int status = kSuccess;
  std::string listingErrors;          // vx-listing's standard error, passed on once its listing is read
  std::string listingCause;           // vx-listing's own word on why its listing is not whole
  std::vector<std::string> selected;  // the values of --structs with vx's names of their structures
  std::vector<RecordSpan> spans;      // the listing's records, to keep to those of --structs (only with it)
  std::vector<std::string> hints;     // the programs' hints, printed at the end beside the summary
  bool colour = false;                // the diagnostics coloured (--color)
  std::vector<std::string> json;      // --json: each diagnostic as a JSON object, printed at the end
  std::optional<std::map<std::string, int>> definitions;  // the listing's definitionLines, once a check line needs them
  std::vector<std::string_view> listingLines;             // the listing's lines, once a missing record needs them
  Replacement output;          // OUT's new file, copied beside it once vx wrote it
  bool outputPrepared = false;  // and the copy was tried, with outputError the reason it failed (empty: none)
  std::string outputError;
  std::optional<StartedProgram> compiling;  // vx started on the listing as soon as it was written (last: it ends first)
};

// The structure name of a --structs value: vx's /s: takes "NAME;description".
std::string selectionName(const std::string& value) { return value.substr(0, value.find(';')); }

// "1 structure", "2 structures".
std::string counted(int count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A diagnostic as one JSON object: file (null for the run's own), line, column, severity, text.
std::string diagnosticJson(const Diagnostic& diagnostic) {
  std::string kind = !diagnostic.kind.empty() ? diagnostic.kind : diagnostic.error ? "error" : "warning";
  std::string file = diagnostic.file.empty() ? "null" : quoteText(diagnostic.file, true);
  return "{\"file\": " + file + ", \"line\": " + std::to_string(diagnostic.line) + ", \"column\": " +
         std::to_string(diagnostic.column) + ", \"severity\": " + quoteText(kind, true) + ", \"text\": " +
         quoteText(diagnostic.text, true) + "}";
}

// Prints a diagnostic as compilers do: coloured on a terminal, with the source
// line and a caret under its column; under --json it is kept for the end.
void printDiagnostic(HeaderRun& run, const Diagnostic& diagnostic) {
  if (run.options.json) return run.json.push_back(diagnosticJson(diagnostic));
  std::string line = formatDiagnostic(diagnostic);
  line.pop_back();
  std::string text = (run.colour ? colouredLine(line) : line) + "\n";
  std::string source = diagnostic.file == kStdinName ? run.stdinCopy : diagnostic.file;
  if (run.options.snippets && diagnostic.column > 0) text += sourceSnippet(source, diagnostic.line, diagnostic.column, run.colour);
  std::fputs(text.c_str(), stderr);
}

// Prints "vx-header: KIND: TEXT", a statement of the run itself (under --json a diagnostic without a file).
void printRunLine(HeaderRun& run, const char* kind, const std::string& text) {
  if (run.options.json) return run.json.push_back(diagnosticJson({"", 0, false, text, 0, kind}));
  std::string line = std::string(kProgram) + ": " + kind + ": " + text;
  std::fprintf(stderr, "%s\n", (run.colour ? colouredLine(line) : line).c_str());
}

// Reports an error of the run that names no line, and counts it.
void runError(HeaderRun& run, const std::string& text) {
  printRunLine(run, "error", text);
  ++run.errors;
}

// Records why the run failed (the first reason counts) with its exit status.
void fail(HeaderRun& run, int status, const std::string& reason) {
  if (!run.reason.empty()) return;
  run.reason = reason;
  run.status = status;
}

// The file name diagnostics give a file of the map: standard input by its
// name, any other without "./" and "dir/.." steps.
std::string displayFile(const HeaderRun& run, const std::string& file) {
  if (!run.stdinCopy.empty() && file == run.stdinCopy) return run.copyShownAs;
  std::string normal = fs::path(file).lexically_normal().string();
  return normal.empty() ? file : normal;
}

// Prints one diagnostic of the header; a warning is an error under --werror,
// and only errors are printed under -q.
void emit(HeaderRun& run, Diagnostic diagnostic) {
  diagnostic.file = displayFile(run, diagnostic.file);
  if (!diagnostic.error && run.options.werror) {
    diagnostic.error = true;
    ++run.promoted;
  }
  ++(diagnostic.error ? run.errors : run.warnings);
  if (diagnostic.error || !run.options.quiet) printDiagnostic(run, diagnostic);
}

// A file name as a program's line spells it: escaped (see escapedFileName) or as it is.
std::string spelledIn(const std::string& file, bool escaped) { return escaped ? escapedFileName(file) : file; }

// Reads a diagnostic line whose file name is spelled as escaped says; false when it is none.
bool readDiagnostic(const std::string& line, bool escaped, Diagnostic& diagnostic) {
  if (!parseDiagnosticLine(line, diagnostic)) return false;
  std::string file;
  if (escaped && unescapeFileName(diagnostic.file, file)) diagnostic.file = file;
  return true;
}

// A line of a program's standard error with its place as vx-header gives
// places: "PROGRAM: warning: FILE:LINE:COL: TEXT" becomes "FILE:LINE:COL:
// warning: TEXT", "PROGRAM: FILE: warning: TEXT" "FILE:0: warning: TEXT",
// "PROGRAM: warning: TEXT" "HEADER:0: warning: PROGRAM: TEXT", and the files
// are named as in vx's diagnostics. std::regex recurses per character, so a
// line longer than any diagnostic (a source snippet) is left as it is.
std::string placedLine(const HeaderRun& run, std::string line, bool escaped) {
  static const std::regex placedLater(R"(^[\w.+-]+: (warning|error): ([^ ].*?:\d+(?::\d+)?): (.*)$)");
  static const std::regex fileFirst(R"(^[\w.+-]+: ([^ :][^:]*): (warning|error): (.*)$)");
  static const std::regex unplaced(R"(^([\w.+-]+): (warning|error): (.*)$)");
  static const std::regex placed(R"(^([^ :][^:]*)(:\d+(?::\d+)?: (?:warning|error|fatal error|note): .*)$)");
  std::string copy = spelledIn(run.stdinCopy, escaped), shownAs = spelledIn(run.copyShownAs, escaped);
  for (std::size_t at = 0; !copy.empty() && (at = line.find(copy, at)) != std::string::npos; at += shownAs.size())
    line.replace(at, copy.size(), shownAs);
  if (line.size() > kLongestRewrittenLine) return line;
  std::smatch part;
  if (std::regex_match(line, part, placedLater))
    line = part[2].str() + ": " + part[1].str() + ": " + part[3].str();
  else if (std::regex_match(line, part, fileFirst))
    line = displayFile(run, part[1].str()) + ":0: " + part[2].str() + ": " + part[3].str();
  else if (std::regex_match(line, part, unplaced))
    line = spelledIn(displayFile(run, run.headerPath), escaped) + ":0: " + part[2].str() + ": " + part[1].str() + ": " + part[3].str();
  if (std::regex_match(line, part, placed)) line = displayFile(run, part[1].str()) + part[2].str();
  return line;
}

// Handles a line a program says of its own run rather than of a place: a
// hint is held for the end of the run, beside the summary; vx-listing's count
// of the errors it did not show is counted, and its word on why the listing
// is not whole (clang's errors, a parse that failed) becomes the reason of the
// run's failure. False for any other line.
bool listingStatement(HeaderRun& run, std::string line, bool escaped) {
  static const std::regex hint(R"(^[\w.+-]+: hint: (.*)$)");
  static const std::regex moreErrors(R"(^vx-listing: \.\.\. and (\d+) more errors?$)");
  std::smatch part;
  if (line.size() > kLongestRewrittenLine) return false;  // std::regex recurses per character
  if (std::regex_match(line, part, hint)) {
    run.hints.push_back(part[1].str());
    return true;
  }
  const std::string listing = "vx-listing: ";
  if (line.rfind(listing, 0) != 0 || line.find(": error: ") != std::string::npos ||
      line.find(": warning: ") != std::string::npos)
    return false;
  if (std::regex_match(line, part, moreErrors)) {
    run.errors += std::stoi(part[1].str().substr(0, 6));
    return true;
  }
  std::string copy = spelledIn(run.stdinCopy, escaped);
  for (std::size_t at; !copy.empty() && (at = line.find(copy)) != std::string::npos;) line.replace(at, copy.size(), kStdinName);
  run.listingCause = line;
  if (line.find(": clang reports ") == std::string::npos) ++run.errors;
  return true;
}

// True when a text names one of the names --structs was given, as a word.
bool namesRequested(const HeaderRun& run, const std::string& text) {
  auto wordCharacter = [&](std::size_t at) {
    return at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_');
  };
  for (const std::string& value : run.options.structs) {
    std::string name = selectionName(value);
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
      if ((at == 0 || !wordCharacter(at - 1)) && !wordCharacter(at + name.size())) return true;
  }
  return false;
}

// With --structs, false for a warning about what was not asked for: one at a
// FILE:LINE within the lines of another record, or outside every record
// unless it names a name of --structs or an include that was skipped.
bool askedFor(const HeaderRun& run, const std::string& line, bool escaped) {
  Diagnostic warning;
  if (run.options.structs.empty() || !readDiagnostic(line, escaped, warning) || warning.error || !warning.kind.empty()) return true;
  int number = warning.line;
  for (const RecordSpan& span : run.spans) {
    Diagnostic first = placeOf(run.map, span.first, run.headerPath), last = placeOf(run.map, span.last, run.headerPath);
    if (first.line == 0 || first.file != last.file || number < first.line || number > last.line) continue;
    if (displayFile(run, first.file) != warning.file) continue;
    bool selected = false;
    for (const std::string& value : run.selected) selected = selected || value.substr(0, value.find(';')) == span.name;
    return selected;
  }
  return namesRequested(run, line) || line.find("include skipped") != std::string::npos;
}

// Passes a child's standard error on, each line placed: errors counted,
// warnings counted (errors under --werror) and dropped under -q. With
// escaped, the file names of the places are written by escapedFileName (as
// vx-listing writes them, so that a line end in a path ends no line).
void passOnErrors(HeaderRun& run, const std::string& text, bool escaped = false) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // libclang's own word of a crash; vx-listing says which step it ended.
    if (line.rfind("libclang: crash detected", 0) == 0) continue;
    if (listingStatement(run, line, escaped)) continue;
    line = placedLine(run, line, escaped);
    if (!askedFor(run, line, escaped)) continue;
    Diagnostic diagnostic;
    if (!readDiagnostic(line, escaped, diagnostic)) {
      if (run.options.json) run.json.push_back(diagnosticJson({"", 0, false, line, 0, "note"}));
      else if (!run.options.quiet) std::fprintf(stderr, "%s\n", line.c_str());
    } else if (diagnostic.kind == "note") {
      if (!run.options.quiet) printDiagnostic(run, diagnostic);
    } else {
      emit(run, diagnostic);
    }
  }
}

// The header's path for the other programs: the file named, or standard input
// copied into the scratch directory. False (the run failed) when it cannot be read.
// A header that is no regular file (standard input, a pipe, a FIFO, a
// device) is read once, into a scratch copy the other programs read.
bool prepareHeader(HeaderRun& run) {
  const std::string& header = run.options.header;
  std::string text;
  std::error_code code;
  fs::file_status status = header == "-" ? fs::file_status() : fs::status(header, code);
  if (fs::is_directory(status)) return fail(run, kWrongInput, "cannot read " + header + ": Is a directory"), false;
  if (fs::is_regular_file(status)) {
    if (std::string error = readWholeFile(header, text); !error.empty())
      return fail(run, kWrongInput, "cannot read " + header + ": " + error), false;
    run.headerPath = header;
    return true;
  }
  std::string name = header == "-" ? std::string("standard input") : header;
  int descriptor = header == "-" ? 0 : open(header.c_str(), O_RDONLY);
  std::string error = descriptor < 0 ? std::strerror(errno) : readDescriptor(descriptor, text);
  if (descriptor > 0) close(descriptor);
  if (!error.empty()) return fail(run, kWrongInput, "cannot read " + name + ": " + error), false;
  run.stdinCopy = (run.scratch.path() / "stdin.h").string();
  run.copyShownAs = header == "-" ? kStdinName : header;
  if (error = writeWholeFile(run.stdinCopy, text); !error.empty())
    return fail(run, kWrongInput, "cannot copy " + name + ": " + error), false;
  run.headerPath = run.stdinCopy;
  return true;
}

// True when two paths name one file (both existing, or one place by their canonical paths).
bool sameFile(const std::string& one, const std::string& other) {
  std::error_code code;
  if (fs::exists(one, code) && fs::exists(other, code)) return fs::equivalent(one, other, code);
  fs::path first = fs::weakly_canonical(fs::absolute(one, code), code);
  fs::path second = fs::weakly_canonical(fs::absolute(other, code), code);
  return !first.empty() && first == second;
}

// False (the run failed, status 2) when OUT, the dependency file and the
// header are not three files: one would be written over another.
bool distinctFiles(HeaderRun& run) {
  const HeaderOptions& options = run.options;
  if (options.header != "-" && sameFile(options.output, options.header))
    return fail(run, kWrongInput, "OUT " + options.output + " is the header " + options.header +
                                      ": the definition file would replace it"),
           false;
  if (!options.dependencies) return true;
  if (options.header != "-" && sameFile(options.depfile, options.header))
    return fail(run, kWrongInput, "-MF " + options.depfile + " is the header " + options.header +
                                      ": the dependency file would replace it"),
           false;
  if (sameFile(options.depfile, options.output))
    return fail(run, kWrongInput, "-MF " + options.depfile + " is OUT " + options.output +
                                      ": the definition file and the dependency file would replace each other"),
           false;
  return true;
}

// False (the run failed) when the output's directory is not one to write in.
bool outputWritable(HeaderRun& run) {
  fs::path directory = fs::path(run.options.output).parent_path();
  if (directory.empty()) directory = ".";
  std::error_code code;
  // OUT is replaced whole: a device or a FIFO in its place would be replaced by a file.
  for (const std::string& file : {run.options.output, run.options.dependencies ? run.options.depfile : std::string()}) {
    fs::file_status status = fs::symlink_status(file, code);
    if (!file.empty() && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
      return fail(run, kWrongInput, "cannot write " + file + ": it is not a regular file, and vx-header replaces the file whole"),
             false;
  }
  if (!fs::is_directory(directory, code) || access(directory.c_str(), W_OK | X_OK) != 0)
    return fail(run, kWrongInput, "cannot write " + run.options.output + ": " + directory.string() +
                                      " is not a directory this run may write in"),
           false;
  return true;
}

// The path of a program the run needs, or empty (the run failed).
std::string needProgram(HeaderRun& run, const char* name) {
  std::string path = findProgram(name);
  if (path.empty()) fail(run, kWrongInput, std::string("cannot find ") + name + " beside vx-header or on PATH");
  return path;
}

// The options after "--" for the listing and the check: the user's, and for a
// header read from standard input this directory for its quoted includes.
std::vector<std::string> compilerOptions(const HeaderRun& run) {
  std::vector<std::string> options = run.options.compilerArgs;
  // A copy's quoted includes are looked for where the header was named, and here.
  std::string directory = run.options.header == "-" ? "" : fs::path(run.options.header).parent_path().string();
  if (!run.stdinCopy.empty() && !directory.empty()) options.insert(options.end(), {"-iquote", directory});
  if (!run.stdinCopy.empty()) options.insert(options.end(), {"-iquote", "."});
  return options;
}

// What ended a program that ended by a signal, in a reason: "vx was ended by SIGSEGV (Segmentation fault) while ...".
std::string endedBy(const char* program, const ChildRun& child, const std::string& step) {
  return std::string(program) + " was ended by " + signalName(child.signal) + " while " + step;
}

// vx-listing's arguments for the header into the scratch directory, with the
// dependency file under -MD, as its command line would have them.
std::vector<std::string> listingArguments(const HeaderRun& run) {
  const HeaderOptions& options = run.options;
  std::vector<std::string> args(options.listingArgs.begin(), options.listingArgs.end());
  if (!options.target.empty()) args.insert(args.end(), {"--target", options.target});
  if (options.modelRules) args.push_back("--model-rules");
  args.insert(args.end(), {"--layout", options.layout});
  if (options.allRecords) args.push_back("--all-records");
  args.push_back("-fno-caret-diagnostics");  // vx-header shows the source lines itself
  args.insert(args.end(), {run.headerPath, "-o", (run.scratch.path() / "header.lst").string()});
  if (options.dependencies) args.insert(args.end(), {"-MF", (run.scratch.path() / "header.d").string(), "-MT", options.output});
  std::vector<std::string> extra = compilerOptions(run);
  if (!extra.empty()) args.push_back("--");
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// vx's arguments on the listing in the scratch directory: the structures
// of --structs by vx's names (once selected), and its pointer options.
std::vector<std::string> vxArguments(const HeaderRun& run, const std::string& program) {
  std::vector<std::string> args{program, "/f:header.lst"};
  for (const std::string& name : run.selected) args.push_back("/s:" + name);
  if (run.options.pointers16) args.push_back("/16");
  if (run.options.pointersLong) args.push_back("/l");
  return args;
}

// Makes the listing of the header in process, as vx-listing would, into the
// scratch directory (its messages read as vx-listing's standard error); with
// --check what the check needs of its parse is kept (in the abi layout its
// layouts), and the parse itself is released as vx starts. Without
// --structs (whose names a run of vx of its own resolves first) vx is
// started on the listing at once, and compiles it while the run reads the
// listing and its line map back. False (the run failed) when it did not
// write the listing or wrote one of a header with errors (it then lacks
// what they touch).
bool makeListing(HeaderRun& run, const std::string& vx) {
  CapturedText messages;
  int status = runListingCommand(listingArguments(run), messages.file(), run.options.check ? &run.listed : nullptr);
  run.listingErrors = messages.text();
  if (status != 0) passOnErrors(run, run.listingErrors, true);
  if (status == 2) return fail(run, kWrongInput, "vx-listing refused the arguments (status 2)"), false;
  if (status != 0 && !run.listingCause.empty()) return fail(run, kFailed, run.listingCause), false;
  if (status != 0)
    return fail(run, kFailed, "vx-listing gave no complete listing of " + displayFile(run, run.headerPath) +
                                  " (status " + std::to_string(status) + ")"),
           false;
  if (run.options.structs.empty()) {
    run.compiling.emplace();
    run.compiling->start(vx, vxArguments(run, vx), run.scratch.path().string());
  }
  malloc_trim(0);  // the parse's memory, freed, goes back to the system as vx starts
  fs::path listing = run.scratch.path() / "header.lst";
  std::string mapText;
  std::string error = readWholeFile(listing, run.listing);
  if (error.empty()) error = readWholeFile(listing.string() + ".map", mapText);
  if (error.empty()) error = parseLineMap(mapText, run.map);
  if (!error.empty()) return passOnErrors(run, run.listingErrors, true), fail(run, kFailed, "the listing or its line map cannot be read: " + error), false;
  if (!run.options.structs.empty()) run.spans = recordSpans(run.listing);
  return true;
}

// --raw: the header itself is vx's input, in the scratch directory as the
// listing, and each of its lines its own place. False (the run failed) when
// it cannot be copied.
bool takeHeaderAsListing(HeaderRun& run) {
  std::string error = readWholeFile(run.headerPath, run.listing);
  if (error.empty()) error = writeWholeFile(run.scratch.path() / "header.lst", run.listing);
  if (!error.empty()) return fail(run, kWrongInput, "cannot copy " + displayFile(run, run.headerPath) + ": " + error), false;
  std::size_t lines = std::count(run.listing.begin(), run.listing.end(), '\n') + 1;
  for (std::size_t line = 1; line <= lines; ++line) run.map.places.emplace_back(static_cast<int>(line), run.headerPath);
  if (!run.options.structs.empty()) run.spans = recordSpans(run.listing);
  if (!run.options.dependencies) return true;
  std::string rule = run.stdinCopy.empty() ? makeRule(run.options.output, {run.headerPath}) : makeRule(run.options.output, {});
  error = writeWholeFile(run.scratch.path() / "header.d", rule);
  if (!error.empty()) return fail(run, kFailed, "cannot write the dependency file: " + error), false;
  return true;
}

// Makes the dependency file of -MD in the scratch directory: OUT depends on
// every file the listing read (a scratch copy of the header is none of them);
// false (the run failed) when make could not read a path of it.
bool makeDependencies(HeaderRun& run) {
  std::string rule;
  std::string error = readWholeFile(run.scratch.path() / "header.d", rule);
  std::vector<std::string> files;
  for (const std::string& file : rulePrerequisites(rule))
    if (file != run.stdinCopy) files.push_back(displayFile(run, file));
  for (const std::string& file : files)
    if (std::string why = makeCannotRead(file); error.empty() && !why.empty())
      error = "make cannot read the path " + file + " in a rule: " + why;
  if (error.empty()) error = writeWholeFile(run.scratch.path() / "out.d", makeRule(run.options.output, files));
  if (!error.empty()) fail(run, kFailed, "cannot write the dependency file " + run.options.depfile + ": " + error);
  return error.empty();
}

bool inSelection(const HeaderRun& run, int listingLine);

// Runs vx on the listing in the scratch directory (or waits for the vx
// started on it already) and prints its messages as diagnostics; false (the
// run failed) when vx failed.
bool compileListing(HeaderRun& run, const std::string& program) {
  ChildRun child = run.compiling ? run.compiling->wait() : runProgram(program, vxArguments(run, program), run.scratch.path().string());
  if (!child.started) return fail(run, kWrongInput, child.error), false;
  if (child.signal != 0) return fail(run, kFailed, endedBy("vx", child, "compiling the listing")), false;
  std::vector<ConsoleMessage> messages = parseVxConsole(child.out);
  run.vxMessages = messages;
  run.vxConsole = child.out;
  bool fatalSeen = false;
  std::string cause;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    Diagnostic diagnostic = placeOf(run.map, messages[i].listingLine, run.headerPath);
    // A failed run whose messages name no failure ends at its last message.
    bool last = i + 1 == messages.size();
    diagnostic.error = messages[i].fatal || (child.status != 0 && last && !fatalSeen);
    fatalSeen = fatalSeen || messages[i].fatal;
    diagnostic.text = messages[i].text;
    if (!diagnostic.error && !inSelection(run, messages[i].listingLine)) continue;
    if (diagnostic.error && cause.empty())
      cause = ": " + diagnostic.text + " at " + displayFile(run, diagnostic.file) + ":" + std::to_string(diagnostic.line);
    emit(run, diagnostic);
  }
  if (child.status != 0)
    return fail(run, kFailed, "vx failed on " + (run.options.raw ? displayFile(run, run.headerPath) : "the listing") + cause +
                                  " (status " + std::to_string(child.status) + ")"),
           false;
  return true;
}


// "A", "A or B", "A, B or C".
std::string alternatives(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t at = 0; at < names.size(); ++at)
    text += (at == 0 ? "" : at + 1 == names.size() ? " or " : ", ") + names[at];
  return text;
}

// Says that a name of --structs names no structure of the header, with the nearest names it has.
void reportUnknownStructure(HeaderRun& run, const std::string& name, const std::vector<std::string>& nearest) {
  std::string text = "--structs " + name + ": " + displayFile(run, run.headerPath) +
                     " has no structure or union of that name or typedef name";
  if (!nearest.empty()) text += "; did you mean " + alternatives(nearest) + "?";
  runError(run, text);
}

// True for a listing line that --structs keeps messages of: one outside every
// record, or in a record it asked for.
bool inSelection(const HeaderRun& run, int listingLine) {
  if (run.options.structs.empty()) return true;
  for (const RecordSpan& span : run.spans) {
    if (listingLine < span.first || listingLine > span.last) continue;
    for (const std::string& value : run.selected)
      if (selectionName(value) == span.name) return true;
    return false;
  }
  return true;
}

// The structures --structs names, by vx's names: vx compiles the whole
// listing once, and each name is looked up in its file as a structure's name
// or a typedef name of one. False (the run failed) when a name is in neither.
bool selectStructures(HeaderRun& run, const std::string& program) {
  if (run.options.structs.empty()) return true;
  ChildRun child = runProgram(program, vxArguments(run, program), run.scratch.path().string());  // none selected yet
  if (!child.started) return fail(run, kWrongInput, child.error), false;
  SdfFile file;
  std::string path = (run.scratch.path() / "header.sdf").string();
  if (std::string error = readSdf(path.c_str(), file); !error.empty()) {
    run.selected = run.options.structs;  // vx's own run below says what is wrong
    return true;
  }
  int unknown = 0;
  for (const std::string& value : run.options.structs) {
    StructureName name = resolveStructureName(file, selectionName(value));
    std::size_t description = value.find(';');
    if (!name.record.empty())
      run.selected.push_back(name.record + (description == std::string::npos ? "" : value.substr(description)));
    else
      reportUnknownStructure(run, selectionName(value), name.nearest), ++unknown;
  }
  if (unknown > 0 && !run.options.allRecords)
    run.hints.push_back("the records of system headers that the header's own do not use are left out: --all-records writes them");
  if (unknown > 0) return fail(run, kFailed, counted(unknown, "name") + " of --structs not found"), false;
  return true;
}

// Reads the counts of the definition file vx wrote, and with --structs the
// whole file, to check that every name of it is there.
bool checkStructures(HeaderRun& run) {
  SdfFile file;
  std::string path = (run.scratch.path() / "header.sdf").string();
  int32_t types = 0;
  std::string error = run.options.structs.empty() ? readSdfCounts(path.c_str(), file.numStructs, types)
                                                  : readSdf(path.c_str(), file);
  if (!error.empty()) return fail(run, kFailed, "vx wrote no valid definition file: " + error), false;
  run.structures = file.numStructs;
  int missing = 0;
  for (const std::string& value : run.selected) {
    std::string name = selectionName(value);
    bool found = false;
    for (const SdfStruct& record : file.structs) found = found || record.name == name;
    if (found) continue;
    ++missing;
    runError(run, "structure " + name + " of --structs is not in the definition file of " +
                      displayFile(run, run.headerPath));
  }
  if (missing > 0) return fail(run, kFailed, counted(missing, "structure") + " of --structs missing"), false;
  return true;
}

// Copies the definition file vx wrote beside OUT, so that the disk writes it
// while the check runs; it replaces OUT in finish, when the run succeeded.
void prepareOutput(HeaderRun& run) {
  run.outputError = run.output.prepare(run.scratch.path() / "header.sdf", run.options.output);
  run.outputPrepared = true;
}

// The options of the check's clang: the target, -I, -D, -U and those after "--".
std::vector<std::string> checkCompilerOptions(const HeaderRun& run) {
  std::vector<std::string> options;
  if (!run.options.target.empty()) options.insert(options.end(), {"-target", run.options.target});
  options.insert(options.end(), run.options.listingArgs.begin(), run.options.listingArgs.end());
  std::vector<std::string> extra = compilerOptions(run);
  options.insert(options.end(), extra.begin(), extra.end());
  return options;
}

// The first listing line that defines each record name (definitionLines),
// read from the listing the first time a line of the check asks for one.
const std::map<std::string, int>& listingDefinitions(HeaderRun& run) {
  if (!run.definitions) run.definitions = definitionLines(run.listing);
  return *run.definitions;
}

// The header's place of a record line of the check: a missing structure at
// the header line the check names, any other at the listing line that defines it.
Diagnostic checkPlace(HeaderRun& run, const CheckLine& line) {
  if (line.headerLine > 0) return {line.headerFile.empty() ? run.headerPath : line.headerFile, line.headerLine, false, {}, 0, {}};
  const std::map<std::string, int>& definitions = listingDefinitions(run);
  auto definition = definitions.find(line.name);
  return placeOf(run.map, definition == definitions.end() ? 0 : definition->second, run.headerPath);
}

// The lines of the listing (without their line ends), split the first time they are asked for.
const std::vector<std::string_view>& listingLines(HeaderRun& run) {
  if (!run.listingLines.empty() || run.listing.empty()) return run.listingLines;
  std::string_view rest = run.listing;
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find('\n'), rest.size());
    run.listingLines.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return run.listingLines;
}

// The listing lines [first, last] of the definition of a record name (its
// opening line to its closing one), or {0, 0} when the listing has none.
std::pair<int, int> definitionRange(HeaderRun& run, const std::string& name) {
  const std::map<std::string, int>& definitions = listingDefinitions(run);
  auto found = definitions.find(name);
  if (found == definitions.end()) return {0, 0};
  const std::vector<std::string_view>& lines = listingLines(run);
  int at = found->second - 1, depth = 0;
  // A name on a closing line: back to the line that opens its body.
  if (lines[at].find_first_not_of(" \t") != std::string::npos && lines[at][lines[at].find_first_not_of(" \t")] == '}') {
    for (int back = at; back >= 0; --back) {
      for (char c : lines[back]) depth += c == '}' ? 1 : c == '{' ? -1 : 0;
      if (depth == 0) return {back + 1, at + 1};
    }
    return {0, 0};
  }
  for (int ahead = at; ahead < static_cast<int>(lines.size()); ++ahead) {
    for (char c : lines[ahead]) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    if (depth == 0) return {at + 1, ahead + 1};
  }
  return {0, 0};
}

// A missing record's line of the check with vx's first message on the
// listing's lines of that record as its note, in place of the check's own
// (which comes from vx run on the header as it is, not on the listing).
std::string missingWithListingNote(HeaderRun& run, const CheckLine& line) {
  const std::string end = ": the file has no record of it";
  std::size_t at = line.text.find(end);
  if (at == std::string::npos) return line.text;
  std::string text = line.text.substr(0, at + end.size());
  auto [first, last] = definitionRange(run, line.name);
  for (const ConsoleMessage& message : run.vxMessages)
    if (message.listingLine >= first && message.listingLine <= last && first > 0) return text + " (vx: " + message.text + ")";
  return text;
}

// What the check is asked for: the run's layout and compiler options, the
// names of --structs, and clang's errors allowed (the records they touch are
// not checkable), as vx-header ran sdfdump --check.
CheckCommand checkCommand(const HeaderRun& run) {
  CheckCommand command;
  command.allowNotCheckable = true;
  command.selection.all = run.selected.empty();
  for (const std::string& value : run.selected) command.selection.names.push_back(selectionName(value));
  command.compilerOptions = checkCompilerOptions(run);
  parseLayoutMode(run.options.layout, command.layout);
  command.knownFiles = run.listed.files;
  return command;
}

// The layouts vx's file is checked against: in the abi layout those of the
// listing's parse, which read the header as it is; in the packed one (and
// with --raw, where no listing read the header) the header parsed for the
// check, as sdfdump --check parses it: under #pragma pack(1), the files the
// listing's parse read without their pack lines (and once more without those
// of other files it includes, when some have them). False when it cannot be
// parsed (said on messages).
bool checkedLayouts(HeaderRun& run, const CheckCommand& command, CLayouts& layouts, std::FILE* messages) {
  if (run.listed.hasLayouts) {
    layouts = std::move(run.listed.layouts);
    return true;
  }
  return readCheckLayouts(run.headerPath.c_str(), command, layouts, messages);
}

// vx's messages as the check quotes them: with --raw, vx's own lines on the
// header; else its messages on the listing, at the header's lines they come
// from, as "vx: TEXT" (the listing's line numbers are none of the header's).
std::vector<VxMessage> checkMessages(const HeaderRun& run) {
  if (run.options.raw) return vxMessagesOf(run.vxConsole);
  std::vector<VxMessage> messages;
  for (const ConsoleMessage& message : run.vxMessages) {
    Diagnostic place = placeOf(run.map, message.listingLine, run.headerPath);
    if (place.line > 0 && place.file == run.headerPath) messages.push_back({place.line, "vx: " + message.text});
  }
  return messages;
}

// The check of vx's file in process, as sdfdump --check makes it: its report
// into report, its messages on messages; sdfdump's exit status.
int runCheck(HeaderRun& run, std::string& report, std::FILE* messages) {
  CheckCommand command = checkCommand(run);
  SdfFile file;
  std::string path = (run.scratch.path() / "header.sdf").string();
  // The comparison reads the records and their names, none of the values' forms.
  if (std::string error = readSdf(path.c_str(), file, SdfFacts::names); !error.empty()) {
    std::fprintf(messages, "sdfdump: %s: %s\n", fileDisplayName(path.c_str()).c_str(), error.c_str());
    return 2;
  }
  CLayouts layouts;
  if (!checkedLayouts(run, command, layouts, messages)) return 2;
  if (!admitHeaderErrors(run.headerPath.c_str(), layouts, command, messages)) return 2;
  return checkAgainstLayouts(file, layouts, checkMessages(run), command, report);
}

// Checks vx's file against the header's layouts (kept to the names of
// --structs): a record that differs and a structure the file misses are
// errors that fail the run, one that cannot be checked a warning.
void checkLayouts(HeaderRun& run) {
  CapturedText messages;
  std::string report;
  int status = runCheck(run, report, messages.file());
  passOnErrors(run, messages.text());
  int differing = 0, missing = 0;
  for (const CheckLine& line : parseCheckReport(report, run.checkCounts)) {
    if (line.result != "differs" && line.result != "missing" && line.result != "not-checkable") continue;
    Diagnostic diagnostic = checkPlace(run, line);
    diagnostic.error = line.result != "not-checkable";
    diagnostic.text = "check: " + (line.result == "missing" ? missingWithListingNote(run, line) : line.text);
    differing += line.result == "differs";
    missing += line.result == "missing";
    emit(run, diagnostic);
  }
  if (status == 1 && differing + missing > 0)
    fail(run, kFailed, "the check failed: " + counted(differing, "structure") + (differing == 1 ? " differs" : " differ") +
                           " from C, " + std::to_string(missing) + " missing from the file");
  else if (status == 1)
    fail(run, kFailed, "the check failed: no structure could be checked");
  else if (status != 0)
    fail(run, kFailed, "the check could not run (sdfdump status " + std::to_string(status) + ")");
}

// --json: one object on standard output, the diagnostics in their order, the
// hints, and the summary with the run's reason of failure (empty on success).
void printJson(const HeaderRun& run, bool written) {
  std::string text = "{\n  \"diagnostics\": [";
  for (std::size_t at = 0; at < run.json.size(); ++at) text += (at ? ",\n    " : "\n    ") + run.json[at];
  text += run.json.empty() ? "],\n  \"hints\": [" : "\n  ],\n  \"hints\": [";
  for (std::size_t at = 0; at < run.hints.size(); ++at) text += (at ? ", " : "") + quoteText(run.hints[at], true);
  text += "],\n  \"summary\": {\"output\": " + quoteText(run.options.output, true) +
          ", \"written\": " + (written ? "true" : "false") + ", \"layout\": " + quoteText(run.options.layout, true) +
          ", \"structures\": " + std::to_string(run.structures) +
          ", \"warnings\": " + std::to_string(run.warnings) + ", \"errors\": " + std::to_string(run.errors) +
          ", \"check\": " + (run.checkCounts.empty() ? "null" : quoteText(run.checkCounts, true)) +
          ", \"reason\": " + quoteText(run.reason, true) + "}\n}\n";
  std::fputs(text.c_str(), stdout);
}

// The summary line: structures written in which layout, warnings, errors and the check's counts.
void printSummary(const HeaderRun& run) {
  std::string counts = run.checkCounts.empty() ? "" : "; check: " + run.checkCounts;
  std::fprintf(stderr, "%s: %s: %s (%s layout), %s, %s%s\n", kProgram, run.options.output.c_str(),
               counted(run.structures, "structure").c_str(), run.options.layout.c_str(),
               counted(run.warnings, "warning").c_str(), counted(run.errors, "error").c_str(), counts.c_str());
}

// Puts the definition file in place when the run succeeded; otherwise says
// why not, and that OUT was left as it was.
void finish(HeaderRun& run) {
  // An error reported fails the run even when every program ended with 0.
  if (run.promoted > 0)
    fail(run, kFailed, counted(run.promoted, "warning") + (run.promoted == 1 ? " made an error" : " made errors") + " by --werror");
  if (run.errors > 0) fail(run, kFailed, counted(run.errors, "error") + " reported");
  if (!run.reason.empty()) run.output.abandon();
  // One run at a time puts an OUT and its dependency file in place.
  std::optional<DirectoryLock> lock;
  if (run.reason.empty()) lock.emplace(fs::path(run.options.output).parent_path());
  if (run.reason.empty()) {
    std::string error = !run.outputPrepared ? replaceWhole(run.scratch.path() / "header.sdf", run.options.output)
                        : run.outputError.empty() ? run.output.commit() : run.outputError;
    if (!error.empty()) fail(run, kFailed, "cannot write " + run.options.output + ": " + error);
  }
  // The dependency file after OUT, whole: it never describes another OUT than the one in place.
  if (run.reason.empty() && run.options.dependencies) {
    std::string error = replaceWhole(run.scratch.path() / "out.d", run.options.depfile);
    if (!error.empty()) fail(run, kFailed, "cannot write the dependency file " + run.options.depfile + ": " + error);
  }
  if (run.options.json) return printJson(run, run.reason.empty());
  if (!run.options.quiet)
    for (const std::string& hint : run.hints) printRunLine(run, "hint", hint);
  if (!run.options.quiet) printSummary(run);
  if (run.reason.empty()) return;
  std::error_code code;
  bool exists = fs::exists(run.options.output, code);
  printRunLine(run, "error", run.reason + "; " + run.options.output + (exists ? " left as it was" : " not written"));
}

// The steps of a run, each only when the ones before it succeeded.
int runHeader(HeaderRun& run) {
  ColourMode colour = ColourMode::automatic;
  parseColourMode(run.options.color, colour);
  run.colour = !run.options.json && colourWanted(colour, STDERR_FILENO);
  if (run.scratch.path().empty()) {
    const char* temporary = std::getenv("TMPDIR");
    bool named = temporary != nullptr && *temporary != '\0';
    fail(run, kFailed, std::string("cannot make a scratch directory in ") + (named ? temporary : "/tmp") +
                           (named ? " (TMPDIR)" : "") + ": " + std::strerror(errno));
  }
  bool ready = run.reason.empty() && distinctFiles(run) && prepareHeader(run) && outputWritable(run);
  std::string vx = ready ? needProgram(run, "vx") : "";
  if (run.reason.empty() && (run.options.raw ? takeHeaderAsListing(run) : makeListing(run, vx))) {
    bool dependencies = !run.options.dependencies || makeDependencies(run);
    bool selected = dependencies && selectStructures(run, vx);
    passOnErrors(run, run.listingErrors, true);
    if (selected && compileListing(run, vx) && checkStructures(run)) {
      prepareOutput(run);
      if (run.options.check) checkLayouts(run);
    }
  }
  finish(run);
  return run.status;
}

}  // namespace

int main(int argc, char** argv) {
  HeaderRun run;
  std::string error = parseHeaderOptions(std::vector<std::string>(argv + 1, argv + argc), run.options);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), kHeaderUsage);
    return kWrongInput;
  }
  if (run.options.help || run.options.version) {
    if (run.options.help) std::printf("%s%s", kHeaderUsage, kHeaderHelp);
    else std::printf("%s (vx) %s\n", kProgram, VX_VERSION);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kSuccess;
    std::fprintf(stderr, "%s: error: cannot write the %s to standard output: %s\n", kProgram,
                 run.options.help ? "help" : "version", std::strerror(errno));
    return kFailed;
  }
  return runHeader(run);
}
