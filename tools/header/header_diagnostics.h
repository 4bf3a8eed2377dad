// vx's console text and the check's report turned into the diagnostics of the
// header: FILE:LINE: warning: TEXT (or error:), FILE and LINE the header's own
// through the listing's line map.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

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
};

// The messages of vx's standard output, without its banner, usage lines,
// progress dots and "Done" lines, in the order printed.
std::vector<ConsoleMessage> parseVxConsole(const std::string& console);

// Parses the text of a line map (LINE<TAB>FILE per line); empty on success, else what is wrong.
std::string parseLineMap(const std::string& text, LineMap& map);

// The header's place of a listing line: the map's file and line, or the
// header itself at line 0 when the line has no origin (or none is known).
Diagnostic placeOf(const LineMap& map, int listingLine, const std::string& header);

// FILE:LINE: warning: TEXT (or error:) with its newline.
std::string formatDiagnostic(const Diagnostic& diagnostic);

// For every structure or union name of a listing, the first listing line that
// defines it: `struct NAME {`, `union NAME {`, or a closing `} ... NAME ...;`.
std::map<std::string, int> definitionLines(const std::string& listing);

// One record line of sdfdump --check: its result word, the record's name and the whole line.
struct CheckLine {
  std::string result;
  std::string name;
  std::string text;
};

// The record lines of the check's text report, and its closing counts line
// (without the newline) into counts.
std::vector<CheckLine> parseCheckReport(const std::string& report, std::string& counts);
