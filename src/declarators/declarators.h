// Declarators and array sizes: text operations on declarators, the evaluation
// of array dimensions and the constant-expression evaluator.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of a copyWord destination: a word of at most 63 characters and its NUL.
inline constexpr std::size_t kWordBytes = 64;

// Copies the first word of source (up to a blank or the end, cut at 63
// characters) into destination. The source is not changed.
void copyWord(char (&destination)[kWordBytes], const char* source);

// Length of the run of '*' at the first '*' of text, 0 when there is none.
// Cuts text at its first '[' and leaves the cut when a '*' was found.
int32_t countPointerStars(char* text);

// 1 when the declaration text declares a pointer (also inside parentheses),
// else 0. The text is left as it was.
int isPointerDeclarator(char* text);

// isPointerDeclarator that also sets *typeEnd to the blank or NUL behind the
// type word it stepped over (the word after a "struct" prefix and its blanks).
int isPointerDeclarator(char* text, char** typeEnd);

// 1 when text begins with a far or near qualifier ("_far", "FAR ", "far ",
// "_near", "NEAR ", "near "), else 0.
int isFarQualifier(const char* text);

// Element count of the first bracketed dimension of a declarator: 1 when it
// has none; 1 or 0 after its messages. Leaves text cut at its first '['.
int32_t evaluateArrayDimension(char* text);

// evaluateArrayDimension for a declarator whose first '[' is at bracket.
int32_t evaluateArrayDimensionAt(char* bracket);

// Error record of the evaluator: 1-based line and column of the token where
// the text went wrong, and a code (0 none, 2 ')' missing, 3 operand expected,
// 4 text left over, 5 division by zero or overflow of a division).
struct ExprError {
  int32_t line;
  int32_t column;
  int32_t code;
};

// Value of the constant expression text (read only). When error.code is not 0
// on return, the value carries no meaning.
int32_t evaluateExpression(const char* text, ExprError& error);
