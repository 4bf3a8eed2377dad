// Text helpers shared by every stage: blanks, plain prefix tests, skips and
// the first word of a text. All of them stop at the text's NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A blank is a space or a tab.
inline bool isBlank(char character) { return character == ' ' || character == '\t'; }

// The first character of text that is not a blank.
inline char* skipBlanks(char* text) {
  while (isBlank(*text)) ++text;
  return text;
}

// Plain prefix test, with no test of where the word ends. The prefix holds no
// NUL, so the comparison stops at text's NUL by itself.
inline bool beginsWith(const char* text, std::string_view prefix) {
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    if (text[index] != prefix[index]) return false;
  }
  return true;
}

// The text after its first count characters, never past its NUL.
inline char* skipCharacters(char* text, std::size_t count) {
  for (std::size_t index = 0; index < count && *text != '\0'; ++index) ++text;
  return text;
}

// Whether character ends a word: the NUL, a space or a tab. A character above
// the space (nearly every one of a word) is let go after one comparison.
inline bool endsWord(char character) {
  return static_cast<unsigned char>(character) <= ' ' && (character == '\0' || isBlank(character));
}

// Whether character is a decimal digit.
inline bool isDigit(char character) { return character >= '0' && character <= '9'; }

// The length of the run of decimal digits at text when it has one to nine
// digits (a value that fits in an int32_t whatever they are) and no digit
// follows it, its value in *value; 0 otherwise, *value untouched.
inline int readPlainDigits(const char* text, int32_t* value) {
  constexpr int kPlainDigits = 9;
  int32_t number = 0;
  int count = 0;
  while (count < kPlainDigits && isDigit(text[count])) {
    number = number * 10 + (text[count] - '0');
    ++count;
  }
  if (count == 0 || isDigit(text[count])) return 0;
  *value = number;
  return count;
}

// The text up to the first NUL, blank or tab.
inline std::string_view firstWord(const char* text) {
  std::size_t length = 0;
  while (!endsWord(text[length])) ++length;
  return {text, length};
}

// The first character c in the text from begin up to end (its NUL, or any
// point before it), or nullptr: strchr for a text whose end is known.
inline char* findCharacter(char* begin, char* end, char c) {
  return static_cast<char*>(std::memchr(begin, c, static_cast<std::size_t>(end - begin)));
}
