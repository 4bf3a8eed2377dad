// Top-level declaration scanner: reads the source line by line, joins the
// lines that end with a comma, and classifies each line by a fixed list of
// tests. Lines that describe no layout are passed over (some with the lines
// that follow them), enumerations become 4-byte types, structure and union
// definitions are handed to the body parser and typedef lines to the typedef
// forms. Tags are cut out of the line buffer in place.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "globals.h"
#include "layout/layout.h"
#include "lines/lines.h"
#include "run/run.h"
#include "scanner/scanner.h"
#include "tables/tables.h"
#include "text/text.h"

namespace {

// Limits of the reads into the scanner's line buffer.
constexpr int32_t kTopLevelLimit = 1022;  // a top-level line, a brace search, an enum or inline body
constexpr int32_t kRestLimit = 1024;      // the rest of an extern or type-led declaration
constexpr int32_t kJoinBase = 1024;       // a continuation behind a ',' at index k reads kJoinBase - k

constexpr std::size_t kKeywordSkip = 6;  // "struct", or "union" and the character behind it
constexpr std::size_t kEnumLetters = 4;  // "enum"
constexpr int32_t kEnumBytes = 4;        // an enumeration is a 4-byte type

bool holds(const char* text, char character) { return std::strchr(text, character) != nullptr; }

// Reads one raw line at the cursor into line and moves the cursor past it;
// returns the count, 0 at the end of the source, and sets length to the
// number of characters copied.
int32_t readRawLine(char* line, int32_t limit, int32_t& length) {
  int32_t count = readLine(sourceCursor, line, limit, length);
  sourceCursor += count;
  return count;
}

// readRawLine for a caller that does not need the length.
int32_t readRawLine(char* line, int32_t limit) {
  int32_t length = 0;
  return readRawLine(line, limit, length);
}

// ---- Line shaping ------------------------------------------------------------

// Index of the last character of a line of the given length that is not a
// blank, or of its first character when all are blanks; -1 for an empty line.
int lastCharacterIndex(const char* line, int32_t length) {
  int index = length - 1;
  while (index > 0 && isBlank(line[index])) --index;
  return index;
}

// Appends the following physical lines directly behind the comma while the
// line's last non-blank character is a comma; the comma stays, blanks behind
// it are overwritten. Stops at the end of the source or when no room is left.
// length is the line's length; it follows the line as lines are joined.
void joinContinuations(char* line, int32_t length) {
  for (int comma = lastCharacterIndex(line, length); comma >= 0 && line[comma] == ',';
       comma = lastCharacterIndex(line, length)) {
    int32_t added = 0;
    int32_t consumed = readRawLine(line + comma + 1, kJoinBase - comma, added);
    length = comma + 1 + added;  // a read that gives nothing still ends the line behind the ','
    if (consumed == 0) return;
  }
}

// Reads and shapes the next top-level line into line; returns its start (the
// first character that is neither space nor tab, the NUL for a blank line),
// or nullptr at the end of the source.
char* readShapedLine(char* line) {
  int32_t length = 0;
  if (readRawLine(line, kTopLevelLimit, length) == 0) return nullptr;
  char* start = skipBlanks(line);
  joinContinuations(line, length);
  return start;
}

// ---- Skips -------------------------------------------------------------------

// An extern declaration without ';' on its line: reads raw lines up to the one
// that holds the terminator, '}' once a '{' was seen, else ';'.
void skipDeclaration(char* line, char* start) {
  if (holds(start, ';')) return;
  char terminator = holds(start, '{') ? '}' : ';';
  while (readRawLine(line, kRestLimit) != 0) {
    if (holds(line, '{')) terminator = '}';
    if (holds(line, terminator)) return;
  }
}

// A declaration led by a known type, without ';' on its line: reads raw lines
// up to the one that holds ';'.
void skipTypeLedDeclaration(char* line) {
  while (readRawLine(line, kRestLimit) != 0) {
    if (holds(line, ';')) return;
  }
}

// An enumeration or inline function body: reads raw lines up to the first
// that holds '}', however the braces nest; empty and '#' lines are passed over.
void skipBody(char* line) {
  while (readRawLine(line, kTopLevelLimit) != 0) {
    if (line[0] == '\0' || line[0] == '#') continue;
    if (holds(line, '}')) return;
  }
}

// ---- Definitions and enumerations --------------------------------------------

// Cuts the tag word at text in place: a '{' written against the tag ends it
// and opens the body; otherwise the character behind the word becomes NUL.
// Returns the rest of the line behind the cut (empty when the tag ends the
// line); *braceCut is 1 when the cut was at a '{'.
char* cutTag(char* text, int* braceCut) {
  char* end = text + firstWord(text).size();
  char* brace = static_cast<char*>(std::memchr(text, '{', static_cast<std::size_t>(end - text)));
  *braceCut = brace != nullptr;
  if (brace != nullptr) end = brace;
  if (*end == '\0') return end;
  *end = '\0';
  return end + 1;
}

// A struct or union line without ';': prints the progress dot, places the tag
// in the slot at the current count and hands the body to the body parser,
// searching the following lines for the brace when this line has none. A
// brace at the tag position opens a definition without tag: the slot is
// named from that brace on, as the body parser expects of such a slot.
void openDefinition(char* line, char* start) {
  std::printf(".");
  std::fflush(nullptr);
  int isUnion = start[0] == 'u';
  char* tag = skipBlanks(skipCharacters(start, kKeywordSkip));
  if (*tag == '{') {
    parseAggregateBody(placeStructTag(tag), isUnion);
    return;
  }
  int braceCut = 0;
  char* rest = cutTag(tag, &braceCut);
  StructEntry& slot = placeStructTag(tag);
  if (braceCut || holds(rest, '{')) {
    parseAggregateBody(slot, isUnion);
  } else {
    searchOpeningBrace(line, slot, isUnion);
  }
}

// An enum line: registers its tag as a 4-byte type and skips the body unless
// the rest of the line holds ';'. A brace at the tag position leaves the tag
// empty, and an empty name is never registered.
void registerEnumeration(char* line, char* start) {
  char* tag = skipBlanks(skipCharacters(start, kEnumLetters));
  int braceCut = 0;
  char* rest = cutTag(tag, &braceCut);
  addType(tag, kEnumBytes, "", 0);
  if (!holds(rest, ';')) skipBody(line);
}

// ---- Classification ----------------------------------------------------------

// Whether the first word (up to a space or the end; a tab does not end it)
// contains "extern" or "EXTERN".
bool firstWordNamesExtern(const char* start) {
  std::string_view word(start, std::strcspn(start, " "));
  return word.find("extern") != std::string_view::npos || word.find("EXTERN") != std::string_view::npos;
}

// The tests after the keyword forms, in their fixed order: the line's first
// word, measured once, names a recorded structure or a known type, or one of
// the remaining forms holds.
void classifyOtherLine(char* line, char* start) {
  std::string_view word = firstWord(start);
  if (findStructNamed(word) != 0) {
    return;
  } else if (findTypeNamed(word) != 0) {
    if (!holds(start, ';')) skipTypeLedDeclaration(line);
  } else if (beginsWith(start, "main")) {
    return;
  } else if (beginsWith(start, "error")) {
    std::printf("\n%s\n", start);
  } else if (*start == '{') {
    return;
  } else if (*start == '}') {
    std::printf("Done\n");
  } else if (beginsWith(start, "enum")) {
    registerEnumeration(line, start);
  } else if (beginsWith(start, "_Inline")) {
    if (!holds(start, ';')) skipBody(line);
  } else {
    printLineMessage("Unknown line ", lineNumber, start);
  }
}

// Applies the tests to the shaped line at start in their fixed order and
// carries out the action of the first that holds.
void classifyLine(char* line, char* start) {
  if (*start == '\0' || *start == '#' || beginsWith(start, "APIRET ")) return;
  if (firstWordNamesExtern(start)) {
    skipDeclaration(line, start);
  } else if (beginsWith(start, "struct") || beginsWith(start, "union")) {
    if (!holds(start, ';')) openDefinition(line, start);
  } else if (beginsWith(start, "typedef")) {
    scanTypedef(line, start);
  } else {
    classifyOtherLine(line, start);
  }
}

}  // namespace

void scanDeclarations() {
  char line[kScanLineBytes];
  for (char* start = readShapedLine(line); start != nullptr; start = readShapedLine(line)) {
    classifyLine(line, start);
  }
}

void searchOpeningBrace(char* lineBuffer, StructEntry& slot, int isUnion) {
  while (readRawLine(lineBuffer, kTopLevelLimit) != 0) {
    if (lineBuffer[0] == '\0' || lineBuffer[0] == '#') continue;
    if (holds(lineBuffer, '{')) {
      parseAggregateBody(slot, isUnion);
      return;
    }
  }
}
