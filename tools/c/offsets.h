// The offsets of a record's fields, taken once per record from clang's own
// layout of it: libclang's clang_Cursor_getOffsetOfField checks the whole
// record again (and every record it holds by value, and theirs) on each call,
// which makes a chain of records held by value take cubic time.
#pragma once

#include <clang-c/Index.h>

#include <cstdint>
#include <vector>

// The bit offset of every field of a record definition, in the order of its
// fields; -1 for a field clang gives no offset. Empty when the record has
// no layout.
std::vector<int64_t> fieldOffsetsOf(CXCursor definition);
