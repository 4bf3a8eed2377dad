// Structure and union body parser: reads the member lines of one body, lays
// the members out packed, enters the names after the closing brace as types
// and hands the finished record to the struct writer.
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "declarators/declarators.h"
#include "globals.h"
#include "layout/layout.h"
#include "lines/lines.h"
#include "output/output.h"
#include "run/run.h"
#include "text/text.h"

using layout::wrapAdd;
using layout::wrapMul;

namespace {

// Index of the last character of a line of the given length that is not a
// blank, stopping at index 0.
int32_t lastNonBlank(const char* line, int32_t length) {
  int32_t index = length;
  if (index > 0) --index;
  while (index > 0 && isBlank(line[index])) --index;
  return index;
}

// lastNonBlank for the line in state.line, taken from its marks when it has them.
int32_t lastNonBlankInLine(const BodyState& state, int32_t length) {
  if (!state.lineMarked) return lastNonBlank(state.line, length);
  uint64_t others = ~state.marks.blanks & bitsBelow(length);
  return others == 0 ? 0 : 63 - std::countl_zero(others);
}

// Marks the member line of the given length in state.line when it is short
// enough to have marks; a longer line is left without.
void markMemberLine(BodyState& state, int32_t length) {
  if (length >= kMarkedBytes) {
    state.lineMarked = 0;
    return;
  }
  state.marks = markLine(state.line, length);
  state.lineMarked = 1;
  state.markedLength = length;
}

// readBodyLine for a member line, which is marked as well: in one pass with
// the copy when its end is near (readMarkedLine), else after it.
int32_t readMemberLine(BodyState& state, int32_t& length) {
  if (int32_t consumed = readMarkedLine(sourceCursor, state.line, state.marks, length)) {
    sourceCursor += consumed;
    state.lineMarked = 1;
    state.markedLength = length;
    return consumed;
  }
  int32_t consumed = readBodyLine(state.line, kBodyLineLimit, length);
  markMemberLine(state, length);
  return consumed;
}

// Moves the source cursor over spaces and tabs.
void skipSourceBlanks() {
  while (isBlank(*sourceCursor)) ++sourceCursor;
}

// The size of the aggregate so far: the largest member of a union, the running offset of a structure.
int32_t aggregateSize(const BodyState& state) {
  return state.isUnion ? state.unionSize : state.runningOffset;
}

// The source ended inside a body: names the last line of the source that was read.
void reportEndOfSource() { std::printf("Unexpected end of source on line %d\n", lastReadLine); }

// Appends the following source lines behind a line (of the given length)
// whose last non-blank character is ',', dropping the blanks at the cursor
// before and after each read; the ',' stays. Stops at a read that gives
// nothing, which still ends the line behind the ','. Returns the length of
// the joined line.
int32_t joinContinuationLines(char* line, int32_t length) {
  for (;;) {
    int32_t comma = lastNonBlank(line, length);
    if (line[comma] != ',') return length;
    skipSourceBlanks();
    int32_t added = 0;
    int32_t consumed = readBodyLine(line + comma + 1, kJoinLimitBase - comma, added);
    length = comma + 1 + added;
    if (consumed == 0) return length;
    skipSourceBlanks();
  }
}

// Pointer member (text up to its NUL at end): the type word (after a leading
// "struct"/"union"), the run of stars that starts at the first '*' after it,
// and the name after them, cut at its '[', ')' or ';'. A name with none of
// them ends the run. typeEnd ends the word after a "struct" prefix or none, as
// the pointer test measured it; behind "union" the word is measured here.
void readPointerMember(BodyState& state, char* text, char* typeEnd, char* end) {
  char* typeWord = text;
  if (beginsWith(text, "struct") || beginsWith(text, "union")) typeWord = skipBlanks(skipCharacters(text, 6));
  char* declarator = beginsWith(text, "union") ? typeWord + firstWord(typeWord).size() : typeEnd;
  if (*declarator != '\0') *declarator++ = '\0';
  int32_t depth = 0;
  char* name = declarator;
  if (char* star = findCharacter(declarator, end, '*')) {
    while (star[depth] == '*') ++depth;
    name = star + depth;
  }
  name = skipBlanks(name);
  int32_t count = 1;
  if (char* bracket = findCharacter(name, end, '[')) {
    count = evaluateArrayDimensionAt(bracket);
  } else if (char* paren = findCharacter(name, end, ')')) {
    *paren = '\0';
  } else if (char* semicolon = findCharacter(name, end, ';')) {
    *semicolon = '\0';
  } else {
    std::printf("1 Missing ; on line %d: %s\n", lineNumber, state.line);
    endRun(1);
  }
  int32_t size = wrapMul(4, count);
  if (fillMember(state, name, typeWord, 0, size, 1, depth, 0) != nullptr) placeMember(state, size);
}

// Member of the word "unsigned" alone: 4 bytes per element, named by the rest
// cut at its '['.
void readUnsignedMember(BodyState& state, char* rest) {
  int32_t size = wrapMul(4, evaluateArrayDimension(rest));
  if (fillMember(state, rest, "unsigned", 0, size, 0, 0, 0) != nullptr) placeMember(state, size);
}

// Whether the member text from text to end may declare a pointer: always in
// a line without marks, else only when it holds a '*' or a '(' (without
// either the pointer test answers no, and prints nothing).
bool mayDeclarePointer(const BodyState& state, char* text, char* end) {
  return !state.lineMarked || marksBetween(state, state.marks.pointerSigns, text, end) != 0;
}

// Classifies one member text (from its first non-blank character up to its
// NUL at end) and fills its record, or reports it. Cuts the text in place.
void classifyMember(BodyState& state, char* text, char* end) {
  if (state.entry->memberCount >= kMemberSlots) setField(state.memberText, text);
  char* typeEnd = nullptr;
  if (mayDeclarePointer(state, text, end) && isPointerDeclarator(text, &typeEnd)) {
    readPointerMember(state, text, typeEnd, end);
    return;
  }
  if (beginsWith(text, "struct") || beginsWith(text, "union") || beginsWith(text, "enum")) {
    readAggregateKeywordMember(state, text, end);
    return;
  }
  int droppedUnsigned = 0;
  if (beginsWith(text, "unsigned")) {
    text = skipLineBlanks(state, text + 8);
    droppedUnsigned = 1;
  } else if (*text == '\0') {
    return;
  }
  typeEnd = wordEndInLine(state, text);
  if (char* semicolon = findInLine(state, text, end, ';')) {
    *semicolon = '\0';
    end = semicolon;
    if (semicolon < typeEnd) typeEnd = semicolon;
  }
  std::string_view typeWord(text, static_cast<std::size_t>(typeEnd - text));
  char* name = skipBlanks(typeEnd);
  // A type or structure found by a word is named exactly that word.
  if (int type = findTypeNamed(typeWord)) {
    const TypeEntry& entry = TypeTable[type];
    readWordTypedMember(state, name, end, typeWord, type, entry.size, entry.pointerDepth, 1);
  } else if (int structure = findStructNamed(typeWord)) {
    readWordTypedMember(state, name, end, typeWord, 0, StructTable[structure].size, 0, 0);
  } else if (droppedUnsigned) {
    readUnsignedMember(state, text);
  } else {
    printLineMessage("Unknown member on line ", lineNumber, text);
  }
}

// The line loop: reads member lines up to the one that holds '}', passing over
// empty lines and lines whose first character is '#'. Returns the text after
// that '}', or nullptr when the source ends first.
char* readMemberLines(BodyState& state) {
  for (;;) {
    int32_t length = 0;
    state.lineMarked = 0;
    if (readMemberLine(state, length) == 0) return nullptr;
    if (state.line[0] == '\0' || state.line[0] == '#') continue;
    if (char* brace = findInLine(state, state.line, state.line + length, '}')) {
      state.lineMarked = 0;  // the declarator list reads on without marks
      return brace + 1;
    }
    if (state.line[lastNonBlankInLine(state, length)] == ',') {
      length = joinContinuationLines(state.line, length);
      markMemberLine(state, length);
    }
    classifyMember(state, skipLineBlanks(state, state.line), state.line + length);
  }
}

// Enters one name of the declarator list: a pointer type of 4 bytes for a name
// with leading stars, else a type of the aggregate's size based on the
// record's name; the last name of a line first names an untagged record.
void enterDeclaratorName(BodyState& state, char* name, int lastOfLine) {
  StructEntry& entry = *state.entry;
  if (*name == '*') {
    int32_t depth = 0;
    while (name[depth] == '*') ++depth;
    addType(skipBlanks(name + depth), 4, "", depth);
    return;
  }
  if (lastOfLine && (entry.name[0] == '\0' || entry.name[0] == '{')) setStructName(entry, name);
  addType(name, aggregateSize(state), entry.name, 0);
}

// Enters the names of one line of the declarator list, split at its commas;
// blanks before each ',' and after it are dropped.
void enterLineNames(BodyState& state, char* text) {
  while (char* comma = std::strchr(text, ',')) {
    char* end = comma;
    while (end > text && isBlank(end[-1])) --end;
    *end = '\0';
    enterDeclaratorName(state, text, 0);
    text = skipBlanks(comma + 1);
  }
  enterDeclaratorName(state, text, 1);
}

// Ends text after its last non-blank character before its first ';'; 1 when it held one.
int cutBeforeSemicolon(char* text) {
  char* end = std::strchr(text, ';');
  if (end == nullptr) return 0;
  while (end > text && isBlank(end[-1])) --end;
  *end = '\0';
  return 1;
}

// Reads the declarator list from the text after '}' up to its ';', reading
// further lines while it is empty or has no ';'. The end of the source ends it
// with a message, the names already read being entered.
void readDeclaratorList(BodyState& state, char* text) {
  text = skipBlanks(text);
  while (*text == '\0') {
    if (readBodyLine(state.line, kBodyLineLimit) == 0) {
      reportEndOfSource();
      return;
    }
    text = skipBlanks(state.line);
  }
  if (*text == ';') return;
  for (;;) {
    int met = cutBeforeSemicolon(text);
    enterLineNames(state, text);
    if (met) return;
    if (readBodyLine(state.line, kBodyLineLimit) == 0) {
      reportEndOfSource();
      return;
    }
    text = skipBlanks(state.line);
  }
}

}  // namespace

int32_t readBodyLine(char* destination, int32_t limit, int32_t& length) {
  int32_t count = readLine(sourceCursor, destination, limit, length);
  sourceCursor += count;
  return count;
}

int32_t readBodyLine(char* destination, int32_t limit) {
  int32_t length = 0;
  return readBodyLine(destination, limit, length);
}

void refuseMember(const BodyState& state) {
  std::printf("Table full on line %d: %s\n", lineNumber, state.memberText);
  runFailed = 1;
}

// Set-up, the line loop, the closing of an open bit-field unit, the
// declarator list and the hand-over of the finished record to the writer.
int32_t parseAggregateBody(StructEntry& entry, int isUnion) {
  MemberEntry* members = obtainMemberArray();
  if (members == nullptr) {
    std::printf("Could not allocate memory for members.\n");
    runFailed = 1;
    return 0;
  }
  entry.members = members;
  entry.memberCount = 0;
  // The two text buffers are written before they are read: they start empty, not cleared.
  BodyState state;
  state.entry = &entry;
  state.isUnion = isUnion != 0;
  state.runningOffset = 0;
  state.unionSize = 1;
  state.bitCount = 0;
  state.bitUnitSize = 0;
  state.textLost = 0;
  state.line[0] = '\0';
  state.lineMarked = 0;
  state.memberText[0] = '\0';
  ++aggregateDepth;
  char* afterBrace = readMemberLines(state);
  if (state.bitCount != 0) closeBitUnit(state);
  if (afterBrace != nullptr) {
    readDeclaratorList(state, afterBrace);
  } else {
    reportEndOfSource();
  }
  --aggregateDepth;
  int32_t size = aggregateSize(state);
  entry.size = size;
  // A member whose type name could not be kept leaves the body without a record, as one whose range could not be had.
  if (state.textLost || !fitMemberArray(entry)) {
    std::printf("Could not allocate memory for members.\n");
    runFailed = 1;
    entry.memberCount = 0;  // no record without its members
  }
  writeStruct(entry);
  return size;
}
