// The source line reader.
#include <cstring>

#include "globals.h"
#include "scanner/scanner.h"

// Length of the text at position (in SourceBuffer, not past sourceEnd) before
// its first LF or NUL, at most cap. The first NUL from position on is the one
// at sourceEnd, so one search for the LF up to there or the cap measures it.
static std::size_t lineLength(const char* position, std::size_t cap) {
  auto available = static_cast<std::size_t>(sourceEnd - position);
  if (available > cap) available = cap;
  const void* lineFeed = std::memchr(position, '\n', available);
  if (lineFeed == nullptr) return available;
  return static_cast<std::size_t>(static_cast<const char*>(lineFeed) - position);
}

int32_t readLine(const char* position, char* destination, int32_t limit, int32_t& length) {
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
