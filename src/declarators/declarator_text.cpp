// Declarator text operations: the first word of a declarator, its run of
// pointer stars, whether a declaration declares a pointer, and the far and
// near qualifiers. They work on the caller's buffer in place; a cut made only
// to look is put back before returning (countPointerStars keeps its cut).
#include <cstdio>
#include <cstring>
#include <string_view>

#include "declarators/declarators.h"
#include "globals.h"
#include "text/text.h"

namespace {

constexpr std::string_view kStructKeyword = "struct";


// Takes a text at a word; returns the first non-blank after that word.
char* skipWordAndBlanks(char* text) {
  while (!endsWord(*text)) ++text;
  return skipBlanks(text);
}

// Takes the blank or NUL behind the type name; returns where the declarator
// proper begins: after the blanks and one far or near qualifier with its blanks.
char* declaratorStart(char* typeEnd) {
  char* position = skipBlanks(typeEnd);
  if (isFarQualifier(position)) position = skipWordAndBlanks(position);
  return position;
}

// Answer for a '(' at open in the cut text: 1 when a '*' stands between it
// and the first ')' after it. Without a ')' the message is printed and any
// '*' in the rest of the text counts.
int pointerInParentheses(const char* open) {
  const char* close = std::strchr(open + 1, ')');
  const char* star = std::strchr(open + 1, '*');
  if (close == nullptr) {
    std::printf("Unmatched () on line %d\n", lineNumber);
    return star != nullptr ? 1 : 0;
  }
  return star != nullptr && star < close ? 1 : 0;
}

// Takes the cut text at the declarator proper; 1 when it declares a pointer:
// a '*' there, a '*' inside a '(' there, or a '*' behind one more word.
int declaresPointer(char* declarator) {
  if (*declarator == '*') return 1;
  if (*declarator == '(') return pointerInParentheses(declarator);
  return *skipWordAndBlanks(declarator) == '*' ? 1 : 0;
}

}  // namespace

// Copies at most 63 characters of the first word; the source is not changed.
void copyWord(char (&destination)[kWordBytes], const char* source) {
  std::size_t length = 0;
  while (length + 1 < kWordBytes && source[length] != '\0' && !isBlank(source[length])) {
    destination[length] = source[length];
    ++length;
  }
  destination[length] = '\0';
}

// Cuts at the first '[', counts the star run at the first '*' before it, and
// writes the '[' back only when there is no star.
int32_t countPointerStars(char* text) {
  char* bracket = std::strchr(text, '[');
  if (bracket != nullptr) *bracket = '\0';
  const char* star = std::strchr(text, '*');
  if (star == nullptr) {
    if (bracket != nullptr) *bracket = '[';
    return 0;
  }
  int32_t count = 0;
  while (star[count] == '*') ++count;
  return count;
}

// isPointerDeclarator with the end of the type word left unused.
int isPointerDeclarator(char* text) {
  char* typeEnd = nullptr;
  return isPointerDeclarator(text, &typeEnd);
}

// Steps over blanks, a "struct" prefix, the type name and one qualifier, then
// looks at the declarator as if the text were cut at its first '[': a
// parenthesised one with the cut made (and put back) for the answer.
int isPointerDeclarator(char* text, char** typeEnd) {
  char* position = skipBlanks(text);
  if (beginsWith(position, kStructKeyword)) position = skipBlanks(position + kStructKeyword.size());
  *typeEnd = position + firstWord(position).size();
  position = declaratorStart(*typeEnd);
  if (*position != '(') {
    // Without parentheses the answer needs no cut: a '[' ends the word as the cut's NUL would.
    if (*position == '*') return 1;
    if (std::strchr(position, '*') == nullptr) return 0;  // no star to find behind the next word
    while (!endsWord(*position) && *position != '[') ++position;
    return *skipBlanks(position) == '*' ? 1 : 0;
  }
  char* bracket = std::strchr(position, '[');
  if (bracket != nullptr) *bracket = '\0';
  int answer = declaresPointer(position);
  if (bracket != nullptr) *bracket = '[';
  return answer;
}

// Plain prefix tests of the qualifiers that begin with the text's first
// letter: "_far", "_near", and "FAR ", "far ", "NEAR ", "near " with a space
// (not a tab) behind the word. The text is only read.
int isFarQualifier(const char* text) {
  switch (*text) {
    case '_':
      return beginsWith(text, "_far") || beginsWith(text, "_near") ? 1 : 0;
    case 'F':
      return beginsWith(text, "FAR ") ? 1 : 0;
    case 'f':
      return beginsWith(text, "far ") ? 1 : 0;
    case 'N':
      return beginsWith(text, "NEAR ") ? 1 : 0;
    case 'n':
      return beginsWith(text, "near ") ? 1 : 0;
    default:
      return 0;
  }
}
