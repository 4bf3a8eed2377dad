// Typedef forms (stand-in).
#include "globals.h"
#include "scanner/scanner.h"

void scanTypedef(char* line, char* start) {
  (void)line;
  (void)start;
}
