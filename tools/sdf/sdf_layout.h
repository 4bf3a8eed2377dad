// Layout facts that follow from the records of a definition file without being
// stored in them: the bit position and width of every bit-field member, the
// element count of every array member, whether a record is a union, and the
// type resolution that these and the decoder share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdf/sdf_file.h"

// Fills the derived fields of every structure and member record of file.
void deriveLayoutFacts(SdfFile& file);

// What a type name denotes once its base names have been followed.
struct SdfResolvedType {
  enum class Kind { unknown, builtin, record, pointer } kind = Kind::unknown;
  std::string builtin;               // the built-in type's name (kind builtin)
  std::size_t record = 0;            // index of the structure record (kind record)
};

// Resolves a type name: a built-in name, then a structure record of that name
// (the last one before record index `before`, else the first in the file), then
// the type table's first entry of that name, a pointer when its pointer depth is
// not 0, else followed through its base name. Stops after a bounded number of
// steps, so a damaged file whose base names loop resolves to unknown.
SdfResolvedType resolveType(const SdfFile& file, const std::string& name, std::size_t before);

// The size of one element of a member of record index `at`: a pointer for a
// pointer member whose type is no pointer type, else its type's or record's
// size; 0 when unknown.
int64_t elementSizeOf(const SdfFile& file, std::size_t at, const SdfMember& member);

// True for a pointer member: a pointer kind or depth that is not 0.
bool isPointerMember(const SdfMember& member);

// The name of a bit-field member without its widths: "fA : 1, fB : 15" gives "fA, fB".
std::string bitFieldName(const std::string& name);

// One declarator of a bit-field member that holds several ("fA : 1, fB : 15"),
// with its bits within the unit.
struct SdfBitPart {
  std::string name;
  int64_t bit = 0;
  int64_t bits = 0;
  int64_t droppedBits = 0;
};

// The declarators of a bit-field member that holds two or more, in order, each
// after the bits of the one before; empty for any other member.
std::vector<SdfBitPart> bitFieldParts(const SdfMember& member);

// True for one of the built-in types that vx registers before a source is read.
bool isBuiltinTypeName(const std::string& name);
