// Text helpers shared by every stage: blanks, plain prefix tests, skips and
// the first word of a text. All of them stop at the text's NUL.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- Marks of a short line ---------------------------------------------------

// Where the blanks and the signs the member tests look for stand in a line of
// fewer than kMarkedBytes characters, found in one pass: bit i of a mask
// stands for line[i]. The blanks are marked up to the line's end only; the
// other masks may hold bits for what lies behind it, which carry no meaning
// (every search of a sign ends at the line's end or before).
inline constexpr int32_t kMarkedBytes = 64;
struct LineMarks {
  uint64_t blanks;        // ' ' and '\t'
  uint64_t pointerSigns;  // '*' and '(': only the pointer test asks for them, and for both at once
  uint64_t semicolons;    // ';'
  uint64_t brackets;      // '['
  uint64_t colons;        // ':'
  uint64_t braces;        // '}'
};

// The mask with the bits 0 .. count - 1 set, for a count below kMarkedBytes.
inline uint64_t bitsBelow(int32_t count) { return (uint64_t{1} << count) - 1; }

// The marks of the line of length characters (below kMarkedBytes), read one
// character at a time: the plain form of markLine, marking nothing behind the line.
inline LineMarks markLineBytewise(const char* line, int32_t length) {
  LineMarks marks{};
  for (int32_t index = 0; index < length; ++index) {
    uint64_t bit = uint64_t{1} << index;
    switch (line[index]) {
      case ' ':
      case '\t': marks.blanks |= bit; break;
      case '*':
      case '(': marks.pointerSigns |= bit; break;
      case ';': marks.semicolons |= bit; break;
      case '[': marks.brackets |= bit; break;
      case ':': marks.colons |= bit; break;
      case '}': marks.braces |= bit; break;
      default: break;
    }
  }
  return marks;
}

#if defined(__SSE2__)
// The places of character among 16 bytes, as the low 16 bits of a mask.
inline uint64_t placesOf(__m128i bytes, char character) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(character))));
}

// Adds the blanks and signs of the 16 bytes of a line that begin at index at
// to marks. '(' is '*' with one bit cleared, so one comparison finds both.
inline void markBlock(__m128i bytes, int32_t at, LineMarks& marks) {
  __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
  __m128i pointerSigns = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8('*' ^ '(')), _mm_set1_epi8('*'));
  marks.blanks |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(blanks))} << at;
  marks.pointerSigns |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(pointerSigns))} << at;
  marks.semicolons |= placesOf(bytes, ';') << at;
  marks.brackets |= placesOf(bytes, '[') << at;
  marks.colons |= placesOf(bytes, ':') << at;
  marks.braces |= placesOf(bytes, '}') << at;
}

// The marks of the line of length characters (below kMarkedBytes), read 16
// bytes at a time: the line's buffer must hold kMarkedBytes bytes, of which
// those behind the line's end are read as well.
inline LineMarks markLine(const char* line, int32_t length) {
  LineMarks marks{};
  for (int32_t at = 0; at < length; at += 16) markBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at)), at, marks);
  marks.blanks &= bitsBelow(length);
  return marks;
}

// Copies the text at source up to its first LF into destination, ends it
// there with a NUL and marks it, 16 bytes at a time, when that LF lies within
// the first kMarkedBytes bytes; returns the line's length (the LF's index),
// or -1 when there is no LF that early (destination then holds no line).
// source and destination must hold kMarkedBytes bytes each, and source no NUL
// among them.
inline int32_t copyMarkedLine(const char* source, char* destination, LineMarks& marks) {
  LineMarks found{};  // kept apart from marks, which the stores to destination might reach
  for (int32_t at = 0; at < kMarkedBytes; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at), bytes);
    markBlock(bytes, at, found);
    if (uint64_t lineFeeds = placesOf(bytes, '\n')) {
      int32_t length = at + std::countr_zero(lineFeeds);
      destination[length] = '\0';
      found.blanks &= bitsBelow(length);
      marks = found;
      return length;
    }
  }
  return -1;
}
#else
inline LineMarks markLine(const char* line, int32_t length) { return markLineBytewise(line, length); }

inline int32_t copyMarkedLine(const char* source, char* destination, LineMarks& marks) {
  const void* lineFeed = std::memchr(source, '\n', kMarkedBytes);
  if (lineFeed == nullptr) return -1;
  auto length = static_cast<int32_t>(static_cast<const char*>(lineFeed) - source);
  std::memcpy(destination, source, static_cast<std::size_t>(length));
  destination[length] = '\0';
  marks = markLineBytewise(destination, length);
  return length;
}
#endif
