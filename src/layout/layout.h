// Aggregate layout: the structure and union body parser, bit-fields and
// nested aggregates.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "declarators/declarators.h"
#include "globals.h"
#include "tables/tables.h"
#include "text/text.h"

// Size of the body parser's line buffer: a body line with all its continuations.
inline constexpr int kBodyLineBytes = 302;
// Limit of a body line read; a continuation behind a ',' at index k gets kJoinLimitBase - k.
inline constexpr int32_t kBodyLineLimit = 298;
inline constexpr int32_t kJoinLimitBase = 300;

// Reads one body from the line after its opening brace up to the ';' of the
// declarator list behind its closing brace, fills entry (members, memberCount,
// size, possibly a new name), enters the declarator names as types and hands
// the record to writeStruct. Returns the aggregate's size (0 when no
// MemberArray could be obtained). isUnion: 1 for a union, 0 for a structure.
int32_t parseAggregateBody(StructEntry& entry, int isUnion);

// The state of one body being parsed; a nested body has its own.
struct BodyState {
  StructEntry* entry;     // the aggregate's record, its MemberArray attached
  int isUnion;            // every member at offset 0, size of the largest member
  int32_t runningOffset;  // offset of the next member of a structure
  int32_t unionSize;      // largest member size so far, at least 1
  int32_t bitCount;       // bits taken in the open bit-field unit
  int32_t bitUnitSize;    // size in bytes of the open bit-field unit
  int textLost;           // 1 once a member's type name found no memory to be kept in
  char line[kBodyLineBytes];        // the body's line buffer, cut in place
  int lineMarked;                   // 1 while marks hold the member line in line
  int32_t markedLength;             // the length of that line (below kMarkedBytes)
  LineMarks marks;                  // the characters of that line the member tests look for
  char memberText[kBodyLineBytes];  // the member text, kept while the MemberArray is full
};

// Size helpers of the two layout files.
namespace layout {
// Size arithmetic of the layout wraps around at 32 bits, as the file's integers do.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
}  // namespace layout

static_assert(kBodyLineBytes >= kMarkedBytes, "markLine reads up to kMarkedBytes bytes of the line buffer");

// The bits of a mask of the line's marks that stand for the characters from
// `from` up to `end`, both in state.line.
inline uint64_t marksBetween(const BodyState& state, uint64_t marked, const char* from, const char* end) {
  return marked & bitsBelow(static_cast<int32_t>(end - state.line)) & ~bitsBelow(static_cast<int32_t>(from - state.line));
}

// The first character c (';', '[', ':' or '}') in the body's line from
// `from` up to `end`, both in state.line, or nullptr: taken from the marks of
// a marked line, searched for in any other. The signs c between from and end
// must still stand where they were marked.
inline char* findInLine(const BodyState& state, char* from, char* end, char c) {
  if (!state.lineMarked) return findCharacter(from, end, c);
  const LineMarks& marks = state.marks;
  uint64_t marked = c == ';' ? marks.semicolons
                  : c == '[' ? marks.brackets
                  : c == ':' ? marks.colons
                  : marks.braces;
  uint64_t between = marksBetween(state, marked, from, end);
  return between == 0 ? nullptr : from + (std::countr_zero(between) - (from - state.line));
}

// The first character from `from` (in state.line) on that is no blank: taken
// from the marks of a marked line (the line's NUL is no blank).
inline char* skipLineBlanks(const BodyState& state, char* from) {
  if (!state.lineMarked) return skipBlanks(from);
  auto start = static_cast<int32_t>(from - state.line);
  return from + (std::countr_zero(~state.marks.blanks & ~bitsBelow(start)) - start);
}

// The first blank from `from` (in state.line) on, or the line's NUL: the end of
// the word at from, taken from the marks of a marked line not cut since.
inline char* wordEndInLine(const BodyState& state, char* from) {
  if (!state.lineMarked) return from + firstWord(from).size();
  auto start = static_cast<int32_t>(from - state.line);
  uint64_t blanks = state.marks.blanks & ~bitsBelow(start);
  return from + ((blanks == 0 ? state.markedLength : std::countr_zero(blanks)) - start);
}

// Reads the line at the source cursor into destination (at most limit
// characters) and moves the cursor past it; 0 at the end of the source, where
// the line number still counts the read, as every read does.
int32_t readBodyLine(char* destination, int32_t limit);
// readBodyLine that also sets length to the number of characters copied.
int32_t readBodyLine(char* destination, int32_t limit, int32_t& length);

// The layout rule for a member of the given size: a structure's running
// offset grows by it, a union's size becomes it when larger.
inline void placeMember(BodyState& state, int32_t size) {
  if (!state.isUnion) {
    state.runningOffset = layout::wrapAdd(state.runningOffset, size);
  } else if (size > state.unionSize) {
    state.unionSize = size;
  }
}

// Places an open bit-field unit once with its size and empties the bit count.
inline void closeBitUnit(BodyState& state) {
  placeMember(state, state.bitUnitSize);
  state.bitCount = 0;
}

// Reports a member that a full MemberArray has no room for: "Table full"
// with the kept member text; the run ends with 1.
void refuseMember(const BodyState& state);

// Fills the record at memberCount (offset = the running offset) and counts it.
// Its type name is the name of TypeTable slot typeSlot itself (typeName is
// then exactly that name), or for typeSlot 0 a kept copy of typeName.
// A bit-field unit left open is closed first unless this member is a bit-field
// of the same unit size. A full MemberArray refuses the member (refuseMember);
// a copy that finds no memory sets textLost. The result is then nullptr.
// Defined here so that every member form has it inline: it runs once per member.
inline MemberEntry* fillMember(BodyState& state, std::string_view name, std::string_view typeName, int typeSlot,
                               int32_t size, int32_t pointerKind, int32_t pointerDepth, int isBitField) {
  StructEntry& entry = *state.entry;
  MemberEntry* member = nextMemberRecord(entry);
  if (member == nullptr) {
    refuseMember(state);
    return nullptr;
  }
  const char* typeText = typeSlot != 0 ? TypeTable[typeSlot].name : keepMemberText(typeName);
  if (typeText == nullptr) {
    state.textLost = 1;
    return nullptr;
  }
  if (state.bitCount != 0 && (!isBitField || size != state.bitUnitSize)) closeBitUnit(state);
  fillClearedField(member->name, name);
  setMemberTypeName(*member, typeText, typeName.size() < kTypeNameField ? typeName.size() : kTypeNameField - 1, typeSlot);
  member->size = size;
  member->offset = state.runningOffset;
  member->pointerKind = static_cast<uint8_t>(pointerKind);
  member->pointerDepth = static_cast<uint8_t>(pointerDepth);
  ++entry.memberCount;
  return member;
}

// Adds the widths after every ':' of a bit-field member's name text, from
// its first ':' at colon up to its NUL at end, to the bit count and places
// the unit (size bytes) each time it is complete.
void takeBitFieldWidths(BodyState& state, int32_t size, char* colon, char* end);

// Fills and places a member of the type typeName whose name text (what
// follows the type word and its blanks, up to its NUL at end) is name: the
// name is cut at its '[', the size elementSize times the element count. With
// takeWidths, a name holding ':' is a bit-field whose widths decide the
// placement. typeSlot is the TypeTable slot that typeName names (0 when a
// structure's name): the record keeps it, so that its kind is the one kept with that type.
inline void readWordTypedMember(BodyState& state, char* name, char* end, std::string_view typeName, int typeSlot,
                                int32_t elementSize, int32_t pointerDepth, int takeWidths) {
  int32_t count = 1;
  if (char* bracket = findInLine(state, name, end, '[')) {
    count = evaluateArrayDimensionAt(bracket);
    end = bracket;
  }
  int32_t size = layout::wrapMul(elementSize, count);
  char* colon = takeWidths ? findInLine(state, name, end, ':') : nullptr;
  int isBitField = colon != nullptr;
  std::string_view nameText(name, static_cast<std::size_t>(end - name));
  MemberEntry* member = fillMember(state, nameText, typeName, typeSlot, size, pointerDepth, pointerDepth, isBitField);
  if (member == nullptr) return;
  if (isBitField) {
    takeBitFieldWidths(state, size, colon, end);
  } else {
    placeMember(state, size);
  }
}

// A member text (up to its NUL at end) that begins with "struct", "union" or
// "enum": a member of a named type or structure, or a nested body parsed by a
// recursive call and entered as one member. Fills one record or none; may
// read further lines.
void readAggregateKeywordMember(BodyState& state, char* text, char* end);
