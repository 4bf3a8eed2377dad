// Array dimension evaluation: the element count of the first bracketed
// dimension of a member declarator. The declarator is cut at its '[' for
// good, so that the caller reads the bare member name; one sizeof term is
// replaced by the size of the named type; the constant-expression evaluator
// computes the rest. Every problem is reported and still gives a count.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "declarators/declarators.h"
#include "globals.h"
#include "tables/tables.h"
#include "text/text.h"

namespace {

// Room for an expression after its sizeof term became a number: the line
// buffer of a member is far shorter, and the number is at most 3 characters
// longer than the shortest term it replaces.
constexpr std::size_t kCompositionBytes = 512;
constexpr char kSizeof[] = "sizeof";
constexpr std::size_t kSizeofLetters = sizeof kSizeof - 1;

// Takes the text between start and end; cuts it behind its last non-blank
// character (at start itself when it has none).
void cutTrailingBlanks(char* start, char* end) {
  while (end > start && isBlank(end[-1])) --end;
  *end = '\0';
}

// Takes the text after the '[' of the declarator; returns the expression,
// from its first non-blank up to the ']' without trailing blanks, cut in
// place. Without a ']' it prints the message and returns nullptr.
char* cutExpression(char* afterBracket) {
  char* expression = skipBlanks(afterBracket);
  char* close = std::strchr(expression, ']');
  if (close == nullptr) {
    std::printf("Unknown array size on line %d: %s\n", lineNumber, expression);
    return nullptr;
  }
  cutTrailingBlanks(expression, close);
  return expression;
}

// Writes the prefix, the size in decimal and the suffix into composition,
// cut to its room as snprintf would cut them.
void writeComposition(char (&composition)[kCompositionBytes], const char* prefix, int32_t size, const char* suffix) {
  char number[16];
  char* numberEnd = std::to_chars(number, number + sizeof number, size).ptr;
  std::size_t used = 0;
  for (std::string_view part : {std::string_view(prefix), std::string_view(number, static_cast<std::size_t>(numberEnd - number)),
                                std::string_view(suffix)}) {
    std::size_t count = std::min(part.size(), kCompositionBytes - 1 - used);
    std::memcpy(composition + used, part.data(), count);
    used += count;
  }
  composition[used] = '\0';
}

// Takes the expression and the letters "sizeof" in it; writes the prefix,
// the size of the parenthesised operand and the suffix into composition,
// cutting the operand out of the expression. Returns 1, or 0 after an
// "Error finding" message when the '(' or the ')' is missing.
int composeSizeof(char* expression, char* letters, char (&composition)[kCompositionBytes]) {
  *letters = '\0';
  char* open = std::strchr(letters + kSizeofLetters, '(');
  if (open == nullptr) {
    std::printf("Error finding (\n");
    return 0;
  }
  char* operand = skipBlanks(open + 1);
  char* close = std::strchr(operand, ')');
  if (close == nullptr) {
    std::printf("Error finding )\n");
    return 0;
  }
  const char* suffix = close + 1;
  cutTrailingBlanks(operand, close);
  int32_t size = sizeOfTypeName(operand);
  writeComposition(composition, expression, size, suffix);
  return 1;
}

// Takes the cut expression; returns its value, or 1 after the message that
// names the evaluator's column within the printed expression.
int32_t evaluateDimension(const char* expression) {
  ExprError error{};
  int32_t value = evaluateExpression(expression, error);
  if (error.code != 0) {
    std::printf("Unknown array size on line %d,%d: %s\n", lineNumber, error.column, expression);
    return 1;
  }
  return value;
}

}  // namespace

// Finds the first '[' of the text; the count is 1 without one.
int32_t evaluateArrayDimension(char* text) {
  char* bracket = std::strchr(text, '[');
  if (bracket == nullptr) return 1;
  return evaluateArrayDimensionAt(bracket);
}

// Cuts the text at the '[' for good, takes the expression up to the ']',
// replaces one sizeof term and evaluates the result.
int32_t evaluateArrayDimensionAt(char* bracket) {
  *bracket = '\0';
  char* expression = cutExpression(bracket + 1);
  if (expression == nullptr) return 1;
  char composition[kCompositionBytes];
  char* letters = std::strstr(expression, kSizeof);
  if (letters == nullptr) return evaluateDimension(expression);
  if (!composeSizeof(expression, letters, composition)) return 0;
  return evaluateDimension(composition);
}
