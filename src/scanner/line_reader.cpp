// The source line reader.
#include <cstring>

#include "globals.h"
#include "scanner/scanner.h"

int32_t readLine(const char* position, char* destination, int32_t limit) {
  // The text before the NUL or the limit, then up to the first LF in it.
  std::size_t available = strnlen(position, static_cast<std::size_t>(limit));
  const void* lineFeed = std::memchr(position, '\n', available);
  auto copied = static_cast<int32_t>(lineFeed != nullptr ? static_cast<const char*>(lineFeed) - position
                                                          : static_cast<std::ptrdiff_t>(available));
  std::memcpy(destination, position, static_cast<std::size_t>(copied));
  destination[copied] = '\0';
  ++lineNumber;
  int32_t consumed = position[copied] == '\n' ? copied + 1 : copied;
  if (consumed > 0) lastReadLine = lineNumber;
  return consumed;
}
