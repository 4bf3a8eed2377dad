// vx-header: the one command from a C header to a checked definition file,
// in its pieces: the command line; the programs it runs; the diagnostics made
// of vx's console text and the check's report; the files of a run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "programs/make_rules.h"

// ---- options.cpp ----
// The command line of vx-header: the listing's options, vx's, the check's and
// the run's own.


struct HeaderOptions {
  std::string header;                    // the header to compile; "-" is standard input
  std::string output;                    // -o OUT.sdf
  std::vector<std::string> listingArgs;  // -I, -D, -U and --target as vx-listing takes them, in order
  std::vector<std::string> compilerArgs; // after "--": for the preprocessor and the check's clang
  std::string target;                    // --target T, empty for the listing's default
  bool modelRules = false;               // --model-rules, passed to the listing
  std::string layout = "abi";            // --layout abi|packed, passed to the listing and the check
  bool allRecords = false;               // --all-records, passed to the listing
  bool raw = false;                      // --raw: HEADER is vx's input itself, no listing is made
  std::vector<std::string> structs;      // --structs NAME...
  bool pointers16 = false;               // --16: vx's /16
  bool pointersLong = false;             // --l: vx's /l
  bool check = false;                    // --check
  bool dependencies = false;             // -MD
  std::string depfile;                   // -MF DEPFILE
  bool werror = false;                   // --werror
  bool quiet = false;                    // -q
  std::string color = "auto";            // --color=auto|always|never
  bool json = false;                     // --json: the diagnostics and the summary as JSON on standard output
  bool snippets = true;                  // -fno-caret-diagnostics: no source line and caret
  bool help = false;                     // -h, --help
  bool version = false;                  // --version
};

// Reads the arguments after the program name into options. Returns an empty
// text when they make a run, else what is wrong with them.
std::string parseHeaderOptions(const std::vector<std::string>& args, HeaderOptions& options);

// The usage lines, and the help text that follows them for -h.
extern const char kHeaderUsage[];
extern const char kHeaderHelp[];

// ---- child_process.cpp ----
// The programs vx-header runs: found beside it or on PATH, run with their
// output collected, with no shell between.


struct ChildRun {
  bool started = false;  // false: the program could not be run (why in error)
  int status = 0;        // its exit status; 128 + the signal that ended it
  int signal = 0;        // the signal that ended it, 0 when it exited
  std::string out;       // what it wrote on standard output
  std::string err;       // and on standard error
  std::string error;
};


// A program started and not yet waited for: the parent goes on with its own
// work while it runs. Its outputs are read when it is waited for (a program
// that fills a pipe meanwhile waits until then).
class StartedProgram {
 public:
  StartedProgram() = default;
  ~StartedProgram();  // stops the program (SIGTERM) and waits for it, if it was not waited for
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  bool running() const { return child_ > 0; }

  // Starts program with args (argv[0] is the program) in directory (empty:
  // this one), standard input from /dev/null, both outputs to pipes; false
  // when it could not be started (why in the ChildRun that wait gives).
  bool start(const std::string& program, const std::vector<std::string>& args, const std::string& directory);

  // Collects both outputs until the program ends, and its exit status.
  ChildRun wait();

 private:
  int child_ = 0;
  int out_ = -1;
  int err_ = -1;
  std::string error_;  // why start failed
};

// Runs program with args (argv[0] is the program) in directory (empty: this
// one), standard input from /dev/null, and collects both outputs.
ChildRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& directory);

// A signal by its name and what it means: "SIGSEGV (Segmentation fault)".
std::string signalName(int signal);

// Passes signal on to the program started and not yet waited for, if any,
// and waits for it to end (so that it clears up what it made); safe in a
// signal handler.
void stopRunningProgram(int signal);

// ---- diagnostics.cpp ----
// vx's console text and the check's report turned into the diagnostics of the
// header: FILE:LINE: warning: TEXT (or error:), FILE and LINE the header's own
// through the listing's line map.


// One message of vx: the listing line it names (0: none), its text without
// the line number, and whether it is one that makes vx's run fail.
struct ConsoleMessage {
  int listingLine = 0;
  std::string text;
  bool fatal = false;
};

// Where each listing line came from: places[N - 1] is the header line (0:
// none) and file of listing line N.
struct LineMap {
  std::vector<std::pair<int, std::string>> places;
};

struct Diagnostic {
  std::string file;
  int line = 0;
  bool error = false;
  std::string text;
  int column = 0;    // 0: none
  std::string kind;  // what to call it when it is neither "warning" nor "error" ("note"); empty: by error
};

// The messages of vx's standard output, without its banner, usage lines,
// progress dots and "Done" lines, in the order printed.
std::vector<ConsoleMessage> parseVxConsole(const std::string& console);

// Parses the text of a line map (LINE<TAB>FILE per line, FILE with C escapes
// for a backslash and control characters: \\, \n, \r, \t, \xHH); empty on
// success, else what is wrong.
std::string parseLineMap(const std::string& text, LineMap& map);

// The header's place of a listing line: the map's file and line, or the
// header itself at line 0 when the line has no origin (or none is known).
Diagnostic placeOf(const LineMap& map, int listingLine, const std::string& header);

// FILE:LINE: warning: TEXT (or error:, or its kind), FILE:LINE:COLUMN: with a column, and its newline.
std::string formatDiagnostic(const Diagnostic& diagnostic);

// A diagnostic line as compilers write it, "FILE:LINE[:COLUMN]: KIND: TEXT"
// (KIND warning, error, fatal error or note), read into diagnostic; false for any other line.
bool parseDiagnosticLine(const std::string& line, Diagnostic& diagnostic);

// For every structure or union name of a listing, the first listing line that
// defines it: `struct NAME {`, `union NAME {`, or a closing `} ... NAME ...;`.
std::map<std::string, int> definitionLines(const std::string& listing);

// One record line of sdfdump --check: its result word, the record's name, the
// whole line, and for a missing structure the header line the check names.
struct CheckLine {
  std::string result;
  std::string name;
  std::string text;
  int headerLine = 0;      // a missing structure's line, else 0
  std::string headerFile;  // the included file that line is in; empty for the header itself
};

// The record lines of the check's text report, and its closing counts line
// (without the newline) into counts.
std::vector<CheckLine> parseCheckReport(const std::string& report, std::string& counts);

// ---- names.cpp ----
// Names as the user knows them: the values of --structs, the structure a
// typedef name stands for, the nearest names of one that is not in the file,
// and the records of a listing with their lines.

struct SdfFile;

// Takes the values of --structs from args[at...]: words that are C names
// (each "NAME" or "NAME;description"), or lists of them joined by commas.
// Returns the index of the first argument that is none (the HEADER may be it).
std::size_t takeStructureValues(const std::vector<std::string>& args, std::size_t at, std::vector<std::string>& names);

// What a name of --structs is in a definition file: the name of its structure
// record (a typedef name of a record gives that record's), else empty with
// the nearest names the file has (at most three, the nearest first).
struct StructureName {
  std::string record;
  std::vector<std::string> nearest;
};
StructureName resolveStructureName(const SdfFile& file, const std::string& name);

// A top-level record of a listing: the name vx gives it (its tag, else the
// last name of its closing line) and its first and last listing lines.
struct RecordSpan {
  std::string name;
  int first = 0;
  int last = 0;
};
std::vector<RecordSpan> recordSpans(const std::string& listing);

// ---- files.cpp ----
// The files of a vx-header run: its scratch directory, the header read from
// standard input, the dependency file, and the definition file put in place
// whole.


// A scratch directory of the run's own under TMPDIR (or /tmp), removed with its
// contents when the object goes. While it exists, a signal that ends the
// program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) stops the running program and
// removes the directory, the files a run writes in it and a temporary output
// of a Replacement, then takes its default course.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }  // empty when it could not be made

 private:
  std::filesystem::path path_;
};

// The whole content of a file into text; empty on success, else the system's reason.
std::string readWholeFile(const std::filesystem::path& path, std::string& text);

// Writes text to path, replacing it; empty on success, else the system's reason.
std::string writeWholeFile(const std::filesystem::path& path, const std::string& text);

// A make rule `target: prerequisites...`, each path as makeSpelling spells
// it (rulePrerequisites reads it back), and an empty rule for each
// prerequisite, so that make goes on when one of them is deleted. Every path
// is one make can read (makeCannotRead).
std::string makeRule(const std::string& target, const std::vector<std::string>& prerequisites);

// A file replaced whole in two steps: source copied to a temporary file
// beside output, with the permissions of the old output (a link is replaced,
// not written through), while the run goes on; then made durable and renamed
// over output, so that output is either the old file or the whole new one.
// A replacement not committed is removed when the object goes.
class Replacement {
 public:
  Replacement() = default;
  ~Replacement() { abandon(); }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Makes the temporary file with source's bytes; empty on success, else the system's reason.
  std::string prepare(const std::filesystem::path& source, const std::filesystem::path& output);
  // fsync, then the rename over output; empty on success, else the system's reason.
  std::string commit();
  // Removes the temporary file, if there is one.
  void abandon();

 private:
  int descriptor_ = -1;
  std::string temporary_;
  std::filesystem::path output_;
};

// Replaces output with a copy of source at once (prepare and commit of a Replacement).
std::string replaceWhole(const std::filesystem::path& source, const std::filesystem::path& output);

// An exclusive lock on a directory (flock) for the time the object lives:
// runs that replace one OUT take it on OUT's directory, so that OUT and its
// dependency file are put in place by one run at a time.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::filesystem::path& directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int descriptor_ = -1;
};

// The whole of what an open file descriptor gives (a pipe, a FIFO, a
// terminal) into text; empty on success, else the system's reason.
std::string readDescriptor(int descriptor, std::string& text);

// A stream whose text is kept in memory: the messages of a step run in
// process, which vx-header reads as it reads a program's standard error.
// Without the memory for it, the stream is standard error itself.
class CapturedText {
 public:
  CapturedText();
  ~CapturedText();
  CapturedText(const CapturedText&) = delete;
  CapturedText& operator=(const CapturedText&) = delete;
  std::FILE* file() const { return file_ != nullptr ? file_ : stderr; }
  std::string text();  // what was written so far

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_ = nullptr;
};
