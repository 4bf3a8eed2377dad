// What the C reader takes from clang's C++ interface, where libclang's C
// interface costs most: the offsets of a record's fields, taken once per
// record from clang's own layout of it (libclang's clang_Cursor_getOffsetOfField
// checks the whole record again, and every record it holds by value, and
// theirs, on each call, which makes a chain of records held by value take
// cubic time), and a field, a name or a record's place read in one pass over
// its declaration instead of a dozen calls that each build a cursor, a type
// or a string. The C reader takes each reading only once it has agreed with
// the C interface's on a number of them (layout.cpp).
#pragma once

#include <clang-c/Index.h>

#include <cstdint>
#include <string>
#include <vector>

struct CField;
struct CRecord;

// The bit offset of every field of a record definition, in the order of its
// fields; -1 for a field clang gives no offset. Empty when the record has
// no layout.
std::vector<int64_t> fieldOffsetsOf(CXCursor definition);

// True when libclang is the clang of the C++ interface this was built with,
// so that a cursor's declaration may be read through that interface.
bool sameClangInside();

// Reads a field cursor (of clang_Type_visitFields) into field as the C reader
// does through the C interface (fieldOf in layout.cpp): name, anonymity,
// bit-field, size, the lines of header it spans, and what vx's model needs of
// its type; elementRecord gets the definition of its element's structure or
// union (a key for recordIndexOf) and field.record is left alone. False
// (field then half read) for a field whose reading the C interface must do:
// a type that is not complete and fixed in size, a place inside a macro,
// sugar that libclang's types step through otherwise than clang's. Call only
// when sameClangInside().
bool readFieldDirectly(CXCursor cursor, CXFile header, CField& field, const void*& elementRecord);

// The presumed place of a declaration cursor's location, as
// clang_getPresumedLocation gives it (the file's name stays valid while the
// parsed unit lives), without a string of libclang's. False when the cursor
// holds no declaration. Call only when sameClangInside().
bool presumedPlaceDirectly(CXCursor cursor, unsigned& line, const char*& file);

// The name a declaration cursor declares (an identifier; empty for none), as
// clang_getCursorSpelling spells a tag or a typedef name, without a string of
// libclang's. False when the cursor holds no named declaration. Call only when
// sameClangInside().
bool nameDirectly(CXCursor cursor, std::string& name);

// The place of a record definition as the C reader takes it through the C
// interface (layoutOf in layout.cpp), into record: the lines of header its
// extent spans, and the file and line its start stands in. False for one
// that starts or ends inside a macro. Call only when sameClangInside().
bool readPlaceDirectly(CXCursor definition, CXFile header, CRecord& record);
