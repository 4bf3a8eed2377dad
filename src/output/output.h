// Definition file output: the header, the structure and member records in the
// order their aggregates complete, and the type table at the end.
#pragma once

#include "tables/tables.h"

// Writes the placeholder header at the start of the empty outputFile.
void beginDefinitionFile();

// Finalises the record's flags and its members' kind, pointerKind and present,
// writes it with its members when it passes the selection, and advances
// structCount when it accepts the record (size and member count not 0).
void writeStruct(StructEntry& entry);

// Writes the structure records still in the output buffer, reporting those
// that did not reach the file; for a run that ends early.
void flushDefinitionFile();

// Writes the records still buffered, rewrites the header with the final counts, appends the type table
// (slots 1 .. typeCount, the last one all zero) and closes outputFile.
void finishDefinitionFile();
