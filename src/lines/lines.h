// Source line reader: copies the next line of the source text into a line
// buffer, counts it, and optionally marks it as it copies (the marked-line
// reader of the body parser). Below the scanner and the body parser, which
// both read their lines through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "globals.h"
#include "text/text.h"

// Length of the text at position (in SourceBuffer, not past sourceEnd) before
// its first LF or NUL, at most cap. The first NUL from position on is the one
// at sourceEnd, so one search for the LF up to there or the cap measures it.
inline std::size_t lineLength(const char* position, std::size_t cap) {
  auto available = static_cast<std::size_t>(sourceEnd - position);
  if (available > cap) available = cap;
  const void* lineFeed = std::memchr(position, '\n', available);
  if (lineFeed == nullptr) return available;
  return static_cast<std::size_t>(static_cast<const char*>(lineFeed) - position);
}

// Copies the line at position into destination (at most limit characters and a
// NUL; room for limit + 1 bytes), raises lineNumber by one and returns the
// number of source bytes consumed: the characters copied, plus 1 for the LF
// that ended the line. 0 means nothing was consumed (the end of the text).
// length is set to the number of characters copied (the index of the NUL).
// Defined here so that every line loop has it inline: it runs once per line.
inline int32_t readLine(const char* position, char* destination, int32_t limit, int32_t& length) {
  // The text before the NUL or the limit, then up to the first LF in it.
  auto copied = static_cast<int32_t>(lineLength(position, static_cast<std::size_t>(limit)));
  length = copied;
  std::memcpy(destination, position, static_cast<std::size_t>(copied));
  destination[copied] = '\0';
  ++lineNumber;
  int32_t consumed = position[copied] == '\n' ? copied + 1 : copied;
  if (consumed > 0) lastReadLine = lineNumber;
  return consumed;
}

// readLine, for a limit of at least kMarkedBytes, of a line whose LF lies
// within the next kMarkedBytes bytes of the source, all of them before its
// end: the line is copied and marked in one pass (copyMarkedLine). 0, with
// nothing read or counted, for any other line.
inline int32_t readMarkedLine(const char* position, char* destination, LineMarks& marks, int32_t& length) {
  if (sourceEnd - position < kMarkedBytes) return 0;
  int32_t copied = copyMarkedLine(position, destination, marks);
  if (copied < 0) return 0;
  length = copied;
  ++lineNumber;
  lastReadLine = lineNumber;
  return copied + 1;
}

// readLine for a caller that does not need the length.
inline int32_t readLine(const char* position, char* destination, int32_t limit) {
  int32_t length = 0;
  return readLine(position, destination, limit, length);
}
