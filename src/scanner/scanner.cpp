// Top-level declaration scanner (stand-in: consumes the source).
#include "globals.h"
#include "scanner/scanner.h"

void scanDeclarations() {
  char line[kScanLineBytes];
  for (;;) {
    int32_t count = readLine(sourceCursor, line, 1022);
    if (count == 0) return;
    sourceCursor += count;
  }
}

void searchOpeningBrace(char* lineBuffer, StructEntry& slot, int isUnion) {
  (void)lineBuffer;
  (void)slot;
  (void)isUnion;
}
