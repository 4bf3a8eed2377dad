// The source line reader.
#include "globals.h"
#include "scanner/scanner.h"

int32_t readLine(const char* position, char* destination, int32_t limit) {
  int32_t copied = 0;
  while (copied < limit && position[copied] != '\0' && position[copied] != '\n') {
    destination[copied] = position[copied];
    ++copied;
  }
  destination[copied] = '\0';
  ++lineNumber;
  int32_t consumed = position[copied] == '\n' ? copied + 1 : copied;
  if (consumed > 0) lastReadLine = lineNumber;
  return consumed;
}
