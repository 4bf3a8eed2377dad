// Bit-fields and nested aggregates: the widths that let several members share
// one storage unit, and the member lines that begin with struct, union or enum,
// which name a type or open a nested body parsed by a recursive call.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "globals.h"
#include "layout/layout.h"
#include "text/text.h"

using layout::wrapAdd;
using layout::wrapMul;

namespace {

// Keyword member with a ';' (tag cut there, at end): a member of the type or
// structure named by the tag's first word, placed whole; "Unknown union" otherwise.
void readNamedAggregateMember(BodyState& state, char* tag, char* end) {
  char* tagEnd = std::min(wordEndInLine(state, tag), end);
  std::string_view tagWord(tag, static_cast<std::size_t>(tagEnd - tag));
  char* name = skipBlanks(tagEnd);
  if (int type = findTypeNamed(tagWord)) {
    const TypeEntry& entry = TypeTable[type];
    readWordTypedMember(state, name, end, entry.name, type, entry.size, entry.pointerDepth, 0);
  } else if (int structure = findStructNamed(tagWord)) {
    readWordTypedMember(state, name, end, StructTable[structure].name, 0, StructTable[structure].size, 0, 0);
  } else {
    std::printf("Unknown union on line %d: %s\n", lineNumber, tag);
  }
}

// Reads raw lines into the body's line buffer up to one that holds '{',
// passing over empty lines and lines whose first character is '#'. Returns
// that line from its first non-blank character, or nullptr at the end of the source.
char* findNestedBrace(BodyState& state) {
  state.lineMarked = 0;  // the lines read here have no marks
  for (;;) {
    if (readBodyLine(state.line, kBodyLineLimit) == 0) return nullptr;
    if (state.line[0] == '\0' || state.line[0] == '#') continue;
    if (std::strchr(state.line, '{') != nullptr) return skipBlanks(state.line);
  }
}

// Passes over a body too deeply nested to parse: reads lines, counting the
// braces of all but empty and '#' lines, up to the line that closes it.
void skipNestedBody(BodyState& state) {
  state.lineMarked = 0;  // the lines read here have no marks
  int32_t depth = 1;
  while (depth > 0) {
    if (readBodyLine(state.line, kBodyLineLimit) == 0) return;
    if (state.line[0] == '\0' || state.line[0] == '#') continue;
    for (const char* c = state.line; *c != '\0' && depth > 0; ++c) {
      if (*c == '{') ++depth;
      if (*c == '}') --depth;
    }
  }
}

// Parses the nested body that begins on the next line into a record of its
// own named name, which is written before its container, and enters it as one
// member named after the record. Too deep a nesting skips the body instead.
void openNestedBody(BodyState& state, const char* name, int isUnion) {
  if (aggregateDepth >= kMaxAggregateDepth) {
    std::printf("Nesting too deep on line %d\n", lineNumber);
    skipNestedBody(state);
    return;
  }
  StructEntry nested{};
  setField(nested.name, name);
  int32_t size = parseAggregateBody(nested, isUnion);
  if (fillMember(state, nested.name, nested.name, 0, size, 0, 0, 0) != nullptr) placeMember(state, size);
}

// The width at text as "%d" reads it: blanks, a sign, digits, kept in an int;
// *end is set behind the number, or to text when there is none. A run of at
// most nine digits (every width a header writes) is read here, anything else by strtol.
int readWidth(const char* text, const char** end) {
  int32_t value = 0;
  if (int count = readPlainDigits(text, &value)) {
    *end = text + count;
    return value;
  }
  char* numberEnd = nullptr;
  auto width = static_cast<int>(std::strtol(text, &numberEnd, 10));
  *end = numberEnd;
  return width;
}

}  // namespace

void takeBitFieldWidths(BodyState& state, int32_t size, char* colon, char* end) {
  int32_t unitBits = wrapMul(8, size);
  state.bitUnitSize = size;
  for (; colon != nullptr; colon = findInLine(state, colon + 1, end, ':')) {
    const char* widthText = colon + 1;
    while (isBlank(*widthText)) ++widthText;
    const char* numberEnd = nullptr;
    int width = readWidth(widthText, &numberEnd);
    if (numberEnd == widthText || width == 0) {
      std::printf("Unknown Bit Member on line %d: %s\n", lineNumber, widthText);
      continue;
    }
    state.bitCount = wrapAdd(state.bitCount, width);
    if (state.bitCount >= unitBits) {
      // The unit is complete; bits past it are dropped.
      placeMember(state, size);
      state.bitCount = 0;
    }
  }
}

void readAggregateKeywordMember(BodyState& state, char* text, char* end) {
  int isUnion = text[0] == 'u';
  char* tag = skipBlanks(wordEndInLine(state, text));
  if (char* semicolon = findInLine(state, tag, end, ';')) {
    *semicolon = '\0';
    readNamedAggregateMember(state, tag, semicolon);
    return;
  }
  if (char* brace = std::strchr(tag, '{')) {
    // The name before the brace, or a brace-led text as it stands.
    if (brace != tag) {
      while (brace > tag && isBlank(brace[-1])) --brace;
      *brace = '\0';
    }
    openNestedBody(state, tag, isUnion);
    return;
  }
  // The brace is on a later line, which alone gives the name.
  char* braceLine = findNestedBrace(state);
  if (braceLine == nullptr) return;
  openNestedBody(state, *braceLine == '{' ? "" : braceLine, isUnion);
}
