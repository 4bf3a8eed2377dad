// Layout facts that follow from the records of a definition file without being
// stored in them: the bit position and width of every bit-field member, the
// element count of every array member, whether a record is a union, and the
// type resolution that these and the decoder share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdf_file.h"

// Fills the derived fields of every structure and member record of file.
void deriveLayoutFacts(SdfFile& file);

// What a type name denotes once its base names have been followed.
struct SdfResolvedType {
  enum class Kind { unknown, builtin, record, pointer } kind = Kind::unknown;
  std::string builtin;               // the built-in type's name (kind builtin)
  std::size_t record = 0;            // index of the structure record (kind record)
};

// The spellings that the listing step gives the C types vx has no word for:
// typedefs of double (8 bytes) that stand for 64-bit integers, and of long (4
// bytes) that stands for a single-precision float. A chain of base names that
// reaches one of them ends there.
inline constexpr const char* kSdfInt64Name = "__vx_int64";
inline constexpr const char* kSdfUint64Name = "__vx_uint64";
inline constexpr const char* kSdfFloat32Name = "__vx_float32";

// Resolves a type name: a built-in name or one of the spellings above, then a structure record of that name
// (the last one before record index `before`, else the first in the file), then
// the type table's first entry of that name, a pointer when its pointer depth is
// not 0, else followed through its base name. Stops after a bounded number of
// steps, so a damaged file whose base names loop resolves to unknown.
SdfResolvedType resolveType(const SdfFile& file, const std::string& name, std::size_t before);

// The size of one element of a member of record index `at`: 4 bytes for a
// pointer member, as vx gives every member declared with a `*`, unless its type
// is a pointer type and its size is no multiple of 4 (then only an array of that
// type can have made it, as `PSZ a[3]` does when /16 makes PSZ 2 bytes); else
// its type's or record's size; 0 when unknown. The records of `PSZ *p` and of
// `PSZ a[2]` under /16 are alike, and read as the pointer.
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
