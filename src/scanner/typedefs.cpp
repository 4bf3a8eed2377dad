// Typedef forms: a top-level line that begins with "typedef" either defines
// names at once (aliases, pointer types, function types, function pointer
// types, copies of recorded structures) or, when it holds no ';', opens a
// structure or union definition whose body the body parser reads.
// Names are cut out of the scanner's line buffer in place.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "declarators/declarators.h"
#include "globals.h"
#include "layout/layout.h"
#include "output/output.h"
#include "run/run.h"
#include "scanner/scanner.h"
#include "tables/tables.h"
#include "text/text.h"

namespace {

constexpr std::size_t kTypedefLetters = 7;  // "typedef"
constexpr std::size_t kUnsignedLetters = 8;  // "unsigned"
constexpr std::size_t kKeywordSkip = 6;      // "struct", or "union" and the character behind it
constexpr std::string_view kSystemConvention = "_System ";
constexpr std::string_view kSeg16 = "_Seg16";
constexpr int32_t kPointerBytes = 4;
constexpr int32_t kNearPointerBytes = 2;
constexpr int32_t kFunctionTypeBytes = 4;

// The first blank or the NUL behind the first word of text.
char* wordEnd(char* text) { return text + firstWord(text).size(); }

// Cuts text behind its last non-blank character (at text itself when it has none).
void trimTrailingBlanks(char* text) {
  char* end = text + std::strlen(text);
  while (end > text && isBlank(end[-1])) --end;
  *end = '\0';
}

// Number of consecutive '*' at text.
int32_t starRun(const char* text) {
  int32_t count = 0;
  while (text[count] == '*') ++count;
  return count;
}

// Size of a pointer type that follows the /16 rule, tested at its declarator:
// 2 under /16 unless the declarator begins with a far qualifier, else 4.
int32_t pointerSizeAt(const char* declarator) {
  if (!option16) return kPointerBytes;
  if (beginsWith(declarator, "FAR ") || beginsWith(declarator, "_far") || beginsWith(declarator, "far ")) {
    return kPointerBytes;
  }
  return kNearPointerBytes;
}

void reportUnknownTypedef(const char* text) { printLineMessage("Unknown typedef on line ", lineNumber, text); }

// ---- Function forms ----------------------------------------------------

// Function pointer: registers the name between the stars and ')' as a 4-byte pointer (also under
// /16), an unknown return type word as size 0; without '*' or ')' reports and registers nothing.
void scanFunctionPointer(char* text) {
  char* bracket = std::strchr(text, '[');
  int32_t firstStars = countPointerStars(text);
  int returnType = findType(text);
  char* returnEnd = wordEnd(text);
  char* position = returnType == 0 && *returnEnd != '\0' ? returnEnd + 1 : returnEnd;
  char* stars = std::strchr(position, '*');
  char* name = nullptr;
  char* close = nullptr;
  if (stars != nullptr) {
    name = skipBlanks(stars + starRun(stars));
    if (beginsWith(name, kSystemConvention)) name += kSystemConvention.size();
    close = std::strchr(name, ')');
  }
  if (close == nullptr) {
    if (bracket != nullptr && *bracket == '\0') *bracket = '[';
    reportUnknownTypedef(text);
    return;
  }
  if (returnType == 0) {
    *returnEnd = '\0';
    addType(text, 0, "", firstStars);
  }
  *close = '\0';
  addType(name, kPointerBytes, "", starRun(stars));
}

// Function type: registers the word before the first ')' (back to a blank or '(', never before
// the line's start) as a 4-byte type; cuts the text behind that word.
void scanFunctionType(char* line, char* text) {
  char* close = std::strchr(text, ')');
  if (close == nullptr) {
    reportUnknownTypedef(text);
    return;
  }
  char* end = close;
  while (end > line && isBlank(end[-1])) --end;
  *end = '\0';
  char* word = end;
  while (word > line && !isBlank(word[-1]) && word[-1] != '(') --word;
  addType(word, kFunctionTypeBytes, "", 0);
}

// A text that holds '(': a function pointer when it declares a pointer, else a function type.
void scanFunctionForm(char* line, char* text) {
  if (isPointerDeclarator(text)) {
    scanFunctionPointer(text);
  } else {
    scanFunctionType(line, text);
  }
}

// ---- Structure-named forms ----------------------------------------------

// Fills the slot at the current count with the name and the size, member count and MemberArray of
// the recorded structure, and hands it to the writer (which refuses it when empty).
void copyRecordedStruct(const char* name, int recorded) {
  int32_t size = StructTable[recorded].size;
  int32_t memberCount = StructTable[recorded].memberCount;
  MemberEntry* members = StructTable[recorded].members;
  StructEntry& copy = placeStructTag(name);
  copy.size = size;
  copy.memberCount = memberCount;
  copy.members = members;
  writeStruct(copy);
}

// One declarator behind a recorded tag: stars make a 4-byte pointer type
// (also under /16), anything else a copy of the structure under that name.
void registerRecordedDeclarator(char* declarator, int recorded) {
  if (*declarator == '*') {
    int32_t depth = starRun(declarator);
    addType(skipBlanks(declarator + depth), kPointerBytes, "", depth);
    return;
  }
  copyRecordedStruct(declarator, recorded);
}

// Recorded tag: skips one far qualifier, then handles the comma-separated declarators in order,
// each cut behind its last non-blank character.
void scanRecordedTag(char* tag, int recorded) {
  char* rest = skipBlanks(wordEnd(tag));
  if (isFarQualifier(rest)) rest = skipBlanks(wordEnd(rest));
  char* comma = nullptr;
  while ((comma = std::strchr(rest, ',')) != nullptr) {
    *comma = ' ';
    char* end = comma;
    while (end > rest && isBlank(end[-1])) --end;
    *end = '\0';
    registerRecordedDeclarator(rest, recorded);
    rest = skipBlanks(end + 1);
  }
  trimTrailingBlanks(rest);
  registerRecordedDeclarator(rest, recorded);
}

// Known type behind "struct": registers a pointer type (size by the /16 rule) or an alias of the
// type's size, both without a base name; cuts the name's trailing blanks.
void scanKnownTypeAsTag(char* tag, int type) {
  char* position = skipBlanks(wordEnd(tag));
  trimTrailingBlanks(position);
  char* star = std::strchr(position, '*');
  if (star == nullptr) {
    addType(position, TypeTable[type].size, "", 0);
    return;
  }
  int32_t size = pointerSizeAt(position);
  int32_t depth = starRun(star);
  addType(skipBlanks(star + depth), size, "", depth);
}

// Pointer to a structure not yet defined: registers the name behind the stars as a 4-byte pointer
// with the tag as base name; cuts the tag word, the text at its first '[' and trailing blanks.
void scanPointerToUndefinedTag(char* tag) {
  int32_t stars = countPointerStars(tag);
  char* end = wordEnd(tag);
  char* position = end;
  if (*end != '\0') {
    *end = '\0';
    position = end + 1;
  }
  position = skipBlanks(position);
  position = skipBlanks(position + starRun(position));
  trimTrailingBlanks(position);
  addType(position, kPointerBytes, tag, stars);
}

// A text that begins with "struct" or "union": dispatches on what the tag names.
void scanStructNamedForm(char* text) {
  char* tag = skipBlanks(skipCharacters(text, kKeywordSkip));
  int recorded = findStruct(tag);
  if (recorded != 0) {
    scanRecordedTag(tag, recorded);
    return;
  }
  int type = findType(tag);
  if (type != 0) {
    scanKnownTypeAsTag(tag, type);
    return;
  }
  if (isPointerDeclarator(tag)) {
    scanPointerToUndefinedTag(tag);
    return;
  }
  printLineMessage("Unknown struct on line ", lineNumber, tag);
}

// ---- Plain forms -----------------------------------------------------------

// The first ',' of text outside parentheses (a parameter list keeps its commas), or nullptr.
char* findListComma(char* text) {
  int depth = 0;
  for (char* position = text; *position != '\0'; ++position) {
    if (*position == '(') ++depth;
    if (*position == ')' && depth > 0) --depth;
    if (*position == ',' && depth == 0) return position;
  }
  return nullptr;
}

// 1 when a declarator of the list from part on has no '*' and so needs a known base type;
// a '*' in the base word before part counts for the first declarator.
int listHasAlias(const char* text, const char* part) {
  int starSeen = std::memchr(text, '*', static_cast<std::size_t>(part - text)) != nullptr;
  int depth = 0;
  for (const char* position = part;; ++position) {
    char character = *position;
    if (character == '\0' || (character == ',' && depth == 0)) {
      if (!starSeen) return 1;
      if (character == '\0') return 0;
      starSeen = 0;
    }
    if (character == '*') starSeen = 1;
    if (character == '(') ++depth;
    if (character == ')' && depth > 0) --depth;
  }
}

// Plain pointer from the first '*' of its line, the /16 rule tested at the declarator: counts the
// stars (blanks between them allowed), skips "_Seg16", cuts the name at its first ')'.
void registerPlainPointer(char* star, const char* declarator, const char* baseWord) {
  int32_t size = pointerSizeAt(declarator);
  int32_t depth = 0;
  char* name = star;
  while (*name == '*') {
    ++depth;
    name = skipBlanks(name + 1);
  }
  if (beginsWith(name, kSeg16)) name = skipBlanks(name + kSeg16.size());
  char* close = std::strchr(name, ')');
  if (close != nullptr) *close = '\0';
  addType(name, size, baseWord, depth);
}

// One declarator, read as its own line (the first with the base word in front): a pointer type
// when that line holds '*', else an alias of the base type cut at its '['.
void registerPlainDeclarator(char* lineText, char* declarator, const char* baseWord, int baseType) {
  char* star = std::strchr(lineText, '*');
  if (star != nullptr) {
    registerPlainPointer(star, declarator, baseWord);
    return;
  }
  if (baseType == 0) return;  // reported once for the whole line
  char* bracket = std::strchr(declarator, '[');
  if (bracket != nullptr) *bracket = '\0';
  addType(declarator, TypeTable[baseType].size, baseWord, 0);
}

// Plain typedef: registers each declarator of the list in order with the base word as base name;
// an unknown base type is reported once. Cuts the text at each list comma.
void scanPlainForm(char* text) {
  char baseWord[kWordBytes];
  copyWord(baseWord, text);
  int baseType = findType(text);
  char* part = skipBlanks(wordEnd(text));
  if (baseType == 0 && listHasAlias(text, part)) reportUnknownTypedef(text);
  char* lineText = text;
  char* declarator = part;
  for (;;) {
    char* comma = findListComma(declarator);
    if (comma != nullptr) *comma = '\0';
    trimTrailingBlanks(declarator);
    registerPlainDeclarator(lineText, declarator, baseWord, baseType);
    if (comma == nullptr) return;
    declarator = skipBlanks(comma + 1);
    lineText = declarator;
  }
}

// ---- Body form -------------------------------------------------------------

// Cuts the tag off its line: a '{' ending the tag is cut, else the character behind it becomes
// NUL. Returns 1 when the opening brace is on the line (on the tag or in the rest).
int cutBodyTag(char* tag) {
  char* end = wordEnd(tag);
  if (end > tag && end[-1] == '{') {
    end[-1] = '\0';
    return 1;
  }
  if (*end == '\0') return 0;
  *end = '\0';
  return std::strchr(end + 1, '{') != nullptr;
}

// Body form (no ';' on the line): names the slot at the current count by the tag (a '{' there:
// the rest of the line) and hands the body over, after a brace search when the line has none.
void scanBodyForm(char* line, char* text) {
  text = skipBlanks(text);
  if (!beginsWith(text, "struct") && !beginsWith(text, "union")) {
    std::printf("Unknown typedef struct on line %d: %s\n", lineNumber, text);
    return;
  }
  int isUnion = text[0] == 'u';
  char* tag = skipBlanks(skipCharacters(text, kKeywordSkip));
  int braceOnLine = *tag == '{' ? 1 : cutBodyTag(tag);
  StructEntry& slot = placeStructTag(tag);
  if (braceOnLine) {
    parseAggregateBody(slot, isUnion);
  } else {
    searchOpeningBrace(line, slot, isUnion);
  }
}

}  // namespace

void scanTypedef(char* line, char* start) {
  char* text = start + kTypedefLetters;
  char* semicolon = std::strchr(text, ';');
  if (semicolon == nullptr) {
    scanBodyForm(line, text);
    return;
  }
  *semicolon = '\0';
  text = skipBlanks(text);
  if (beginsWith(text, "unsigned")) {
    text = skipBlanks(text + kUnsignedLetters);
  } else if (std::strchr(text, '(') != nullptr) {
    scanFunctionForm(line, text);
    return;
  }
  if (beginsWith(text, "struct") || beginsWith(text, "union")) {
    scanStructNamedForm(text);
    return;
  }
  scanPlainForm(text);
}
