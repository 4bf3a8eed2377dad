// The source line reader.
#include <cstring>

#include "globals.h"
#include "scanner/scanner.h"

// Length of the text at position before its first LF or NUL, at most cap;
// nothing past the first NUL is read. Most lines are short: the first pass
// looks at kFirstStretch characters, a longer line is measured to the cap.
static std::size_t lineLength(const char* position, std::size_t cap) {
  constexpr std::size_t kFirstStretch = 128;
  std::size_t looked = 0;
  for (std::size_t stretch = cap < kFirstStretch ? cap : kFirstStretch;; stretch = cap - looked) {
    std::size_t available = strnlen(position + looked, stretch);
    const void* lineFeed = std::memchr(position + looked, '\n', available);
    if (lineFeed != nullptr) return static_cast<std::size_t>(static_cast<const char*>(lineFeed) - position);
    looked += available;
    if (available < stretch || looked == cap) return looked;
  }
}

int32_t readLine(const char* position, char* destination, int32_t limit) {
  // The text before the NUL or the limit, then up to the first LF in it.
  auto copied = static_cast<int32_t>(lineLength(position, static_cast<std::size_t>(limit)));
  std::memcpy(destination, position, static_cast<std::size_t>(copied));
  destination[copied] = '\0';
  ++lineNumber;
  int32_t consumed = position[copied] == '\n' ? copied + 1 : copied;
  if (consumed > 0) lastReadLine = lineNumber;
  return consumed;
}
