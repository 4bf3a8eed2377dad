// Declaration scanner: the top-level scanner and the typedef forms. It reads
// its lines through the line reader (lines/lines.h) and hands structure and
// union bodies to the body parser (layout/layout.h).
#pragma once

#include "tables/tables.h"

// Size of the scanner's line buffer: a top-level line with all its continuations.
inline constexpr int kScanLineBytes = 1026;

// The top-level loop: reads, shapes and classifies every line of the source.
void scanDeclarations();

// Reads raw lines (limit 1022) into lineBuffer until one holds '{', passing
// over empty lines and lines that begin with '#', then parses the body into
// slot. The end of the source ends the search without a body.
void searchOpeningBrace(char* lineBuffer, StructEntry& slot, int isUnion);

// The typedef forms, for a top-level line that begins with "typedef": line is
// the scanner's line buffer (kScanLineBytes), start its first non-blank character.
void scanTypedef(char* line, char* start);
