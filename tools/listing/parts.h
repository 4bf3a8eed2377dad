// Inside the listing's run (included only by tools/listing/; the room offers
// run.h): its command line, where its messages go, and the parse of
// the header with stand-ins for the includes that cannot be found.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "c/layout.h"
#include "listing/run.h"
#include "programs/diagnostic_style.h"

constexpr const char* kListingProgram = "vx-listing";
// The main file's name for a header read from standard input.
constexpr const char* kListingStandardInput = "<stdin>";
// The prelude of vx's built-in names, read before the header from memory.
constexpr const char* kListingPrelude = "/vx-listing/prelude.h";

// ---- options.cpp ----

// The target the listing parses for when none is given.
constexpr const char* kListingDefaultTarget = "i686-linux-gnu";

// What vx-listing's command line asks for.
struct ListingOptions {
  std::vector<std::string> includes;
  std::vector<std::string> macros;  // -DNAME=V and -UNAME in the order given
  std::string target = kListingDefaultTarget;
  std::string output;  // -o OUT.lst; empty: standard output
  std::string header;  // "-": standard input
  std::string depFile;
  std::string depTarget;
  std::vector<std::string> extra;  // after --
  bool modelRules = false;
  LayoutMode layout = LayoutMode::abi;
  bool allRecords = false;                    // --all-records
  ColourMode colour = ColourMode::automatic;  // --color
  bool snippets = true;                       // -fno-caret-diagnostics turns them off
};

// Reads the command line (without the program name) into options. Returns -1
// to go on, else the exit status: 0 after the help or the version on standard
// output, 2 after saying on messages what is wrong, with the usage.
int parseListingArguments(const std::vector<std::string>& args, ListingOptions& options, std::FILE* messages);

// ---- header_parse.cpp ----

// Where a run's messages go, and how clang's errors are shown there: coloured
// as clang colours them (--color), with their source line and a caret (unless
// -fno-caret-diagnostics).
struct ListingConsole {
  std::FILE* out = stderr;
  bool colour = false;
  bool snippets = true;
};

// Prints a diagnostic line, coloured when the console is, and under an error
// of clang ("FILE:LINE:COL: error: TEXT") the source line with a caret.
void printListingDiagnostic(const ListingConsole& console, const std::string& line, bool clangError = false);

// The parse of the header with stand-ins for the includes that cannot be
// found, in a scratch directory of its own that goes with the object (and
// with a signal that ends the program while it exists).
class HeaderParse {
 public:
  HeaderParse(const ListingOptions& options, const ListingConsole& console) : options_(options), console_(console) {}
  ~HeaderParse();
  HeaderParse(const HeaderParse&) = delete;
  HeaderParse& operator=(const HeaderParse&) = delete;

  // Parses; false, after saying why, when clang cannot read the header at
  // all. Errors clang finds in it are kept in errors() with the unit.
  bool run(CUnit& parsed);

  // The exit status of a run that could not parse: 2 when the header could not be read.
  int failureStatus() const { return failureStatus_; }

  // The main file of the parse: the header, or "<stdin>" for standard input.
  const std::string& mainPath() const { return mainPath_; }

  // clang's errors on the header of the unit run gave: "FILE:LINE:COL: error: TEXT".
  const std::vector<std::string>& errors() const { return errors_; }

  // The errors of the includes stood in for, as a parse without stand-ins
  // reports them (cErrorText), in the order they were met.
  const std::vector<std::string>& notFoundErrors() const { return notFoundErrors_; }

  const std::string& standIns() const { return standIns_; }

  // The includes that were not found, by the names the header gives them.
  std::vector<std::string> notFound() const { return {stoodIn_.begin(), stoodIn_.end()}; }

 private:
  bool prepare();
  bool readHeaderFromStandardInput();
  bool makeStandInDirectory();
  std::vector<std::string> arguments() const;
  bool collect(CXTranslationUnit unit, int& added, std::vector<std::string>& errors);
  bool standIn(const std::string& name, const std::string& place, int& added);

  const ListingOptions& options_;
  const ListingConsole& console_;
  std::string mainPath_;
  std::vector<CUnsaved> unsaved_;
  std::string standIns_;
  std::set<std::string> stoodIn_;
  bool withPrelude_ = true;
  std::vector<std::string> errors_;  // of the unit kept
  std::vector<std::string> notFoundErrors_;
  int failureStatus_ = 1;
};
