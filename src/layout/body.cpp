// Structure and union body parser (stand-in: consumes the body to its closing line).
#include <cstring>

#include "globals.h"
#include "layout/layout.h"
#include "scanner/scanner.h"

int32_t parseAggregateBody(StructEntry& entry, int isUnion) {
  (void)entry;
  (void)isUnion;
  char line[kBodyLineBytes];
  for (;;) {
    int32_t count = readLine(sourceCursor, line, 298);
    if (count == 0) return 0;
    sourceCursor += count;
    if (std::strchr(line, '}') != nullptr) return 0;
  }
}
