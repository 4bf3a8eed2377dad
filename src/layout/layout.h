// Aggregate layout: the structure and union body parser, bit-fields and
// nested aggregates.
#pragma once

#include <cstdint>

#include "tables/tables.h"

// Size of the body parser's line buffer: a body line with all its continuations.
inline constexpr int kBodyLineBytes = 302;

// Reads one body from the line after its opening brace up to the ';' of the
// declarator list behind its closing brace, fills entry (members, memberCount,
// size, possibly a new name), enters the declarator names as types and hands
// the record to writeStruct. Returns the aggregate's size (0 when no
// MemberArray could be obtained). isUnion: 1 for a union, 0 for a structure.
int32_t parseAggregateBody(StructEntry& entry, int isUnion);
