// Definition records and symbol tables: the three fixed-size records, their
// encoding into the byte layout of format/sdf_format.h, the built-in types and
// every lookup by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/sdf_format.h"

// Usable slots of each table; slot 0 is never filled. Both tables have one
// slot more (index kTableSlots): the TypeTable keeps it zero as the closing
// record of a full table, the StructTable uses it as a scratch slot for a
// definition met while the table is full (its record is never accepted).
inline constexpr int kTableSlots = 10000;
inline constexpr int kMemberSlots = 500;  // members of one aggregate body
// Aggregate bodies open at once, the outermost one included; a deeper body is skipped.
inline constexpr int32_t kMaxAggregateDepth = 64;

// In memory every text field is NUL-terminated and zero after its NUL.
// A member record keeps its type name as a pointer to text that lives for the
// run, not as a field of its own: the records of every structure stay in memory
// for the copies a typedef may make of it, and a 67-byte field would more than
// double their size (the pages of fresh memory cost the kernel a clearing each).
struct MemberEntry {
  char name[kNameField];
  uint8_t kind;
  uint8_t pointerKind;
  uint8_t pointerDepth;
  uint8_t present;
  uint8_t typeNameLength;  // the characters of typeName, below kTypeNameField
  uint16_t typeSlot;       // the TypeTable slot whose name typeName is; 0 when it is kept text
  int32_t size;
  int32_t offset;
  // The name field of TypeTable[typeSlot] (a type keeps its name for the whole
  // run; the writer copies the field whole), or a copy kept by keepMemberText;
  // "" in a cleared record.
  const char* typeName;
};

struct StructEntry {
  char name[kNameField];
  char description[kDescriptionField];
  int32_t size;
  int32_t memberCount;
  uint8_t marker;
  uint8_t seg16;
  MemberEntry* members;  // the aggregate's MemberArray; written to the file as zero
};

struct TypeEntry {
  char name[kNameField];
  char baseName[kBaseNameField];
  int32_t size;
  int32_t pointerDepth;
  // Kept in memory only: the kind a member of this type gets while no
  // structure of its name or base name comes or goes (see memberKindOfType).
  uint16_t nameEventBucket;  // the structEvents bucket of the name
  uint16_t baseEventBucket;  // that of the base name: kStructEventBuckets for an empty one, kNoSlot until found
  uint32_t kindStamp;        // the sum of both buckets' counts + 1 when memberKind was found, 0 before
  uint8_t memberKind;
};

// Copies length bytes from source to destination through copies of a fixed
// width, which the compiler makes a load and a store each: whole eight-byte
// chunks and the last eight bytes, two overlapping four-byte halves, or byte
// by byte. For the short texts of the fields, where a copy of a variable
// length is a call into the library.
inline void copyShortText(char* destination, const char* source, std::size_t length) {
  if (length >= 8) {
    std::size_t last = length - 8;  // where the last chunk begins
    for (std::size_t at = 0; at < last; at += 8) std::memcpy(destination + at, source + at, 8);
    std::memcpy(destination + last, source + last, 8);
  } else if (length >= 4) {
    std::memcpy(destination, source, 4);
    std::memcpy(destination + length - 4, source + length - 4, 4);
  } else {
    for (std::size_t index = 0; index < length; ++index) destination[index] = source[index];
  }
}

// Copies text into a field of N bytes that is zero already: at most N - 1
// characters, which leaves the rest of the field zero. Text longer than the
// field is cut silently.
template <std::size_t N>
void fillClearedField(char (&field)[N], std::string_view text) {
  std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  copyShortText(field, text.data(), length);
}

// A copy of text, cut at kTypeNameField - 1 characters and NUL-terminated, that
// lives until the end of the run (releaseMemberArena); nullptr when memory is exhausted.
const char* keepMemberText(std::string_view text);

// Copies text into a field of N bytes: at most N - 1 characters, the rest of
// the field zero. Text longer than the field is cut silently. The field is
// cleared whole first: a clearing of a known width takes a few stores.
template <std::size_t N>
void setField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  fillClearedField(field, text);
}

// Little-endian serialisation of the records at their exact file offsets (format/sdf_format.h).
// Each fills the whole record, reserved bytes zero; `members` is written as zero.
void encodeTypeEntry(const TypeEntry& entry, unsigned char* out);
void encodeStructEntry(const StructEntry& entry, unsigned char* out);
void encodeMemberEntry(const MemberEntry& entry, unsigned char* out);

// Empties a name index (the buckets only: a name is read only behind its bucket).
struct NameIndex;
void clearNameIndex(NameIndex& index);

// Enters the 21 built-in types at typeCount, without looking for duplicates.
void registerBuiltinTypes();
// Adds a type unless its name is already present (an empty name always is).
// A full table refuses the name with "Table full on line %d: %s\n".
void addType(const char* name, int32_t size, const char* baseName, int32_t pointerDepth);
// Slot of the type named by the first word of text, or 0.
int findType(const char* text);
// Slot of the type named word, or 0: findType for a word its caller has measured.
int findTypeNamed(std::string_view word);
// Slot (selectionCount .. structCount) of the structure named by the first word of text, or 0.
int findStruct(const char* text);
// Slot of the structure named word, or 0: findStruct for a word its caller has measured.
int findStructNamed(std::string_view word);
// Size of the type or structure named by text; 0 with "Unknown type: %s\n" otherwise.
int32_t sizeOfTypeName(const char* text);
// StructTable slot that a member's whole typeName denotes, directly or through
// its type's base name (one step), or -1.
int findStructForType(const char* typeName);
// The kind of a member whose typeName is the name of TypeTable[slot]: 4 when
// findStructForType finds a structure for it, else 1. Kept in the slot and
// found again only after a structure of the type's name or base name came or went.
uint8_t memberKindOfType(int slot);

// Counts the StructTable slot at structCount in: structCount grows by one, and
// the slot's name becomes one that lookups below the count find.
void raiseStructCount();

// Rewrites the name of a structure record whole; for a StructTable slot the
// name index of the lookups follows.
void setStructName(StructEntry& entry, std::string_view name);

// The slot at structCount for a new definition's tag, its name rewritten whole;
// while the table is full, the scratch slot (the definition is parsed but never accepted).
StructEntry& placeStructTag(std::string_view tag);

// Member records live in one arena of large chunks. An outermost body
// collects its members at the arena's top, and once finished they become a
// range of the arena as they stand; a nested body collects them in the window
// of its nesting depth (room for kMemberSlots records each), from which its
// record is written.

// Room for kMemberSlots records for the body about to open at aggregateDepth:
// at the arena's top for an outermost body (nullptr when memory is exhausted),
// else the window of that depth (nullptr for a depth with no window). The
// records are zeroed one by one by nextMemberRecord.
MemberEntry* obtainMemberArray();

// The zero-filled record at index memberCount of entry's window, its type
// name ""; nullptr when memberCount has reached kMemberSlots. The caller fills
// it and counts it. Defined here so that the body parser has it inline: it
// runs once per member.
inline MemberEntry* nextMemberRecord(StructEntry& entry) {
  int count = entry.memberCount;
  if (count >= kMemberSlots) return nullptr;
  MemberEntry* record = &entry.members[count];
  std::memset(static_cast<void*>(record), 0, sizeof(MemberEntry));
  record->typeName = "";
  return record;
}

// Points a member's type name at text of length characters (below
// kTypeNameField, NUL-terminated, living for the run): the name of TypeTable
// slot typeSlot, or for typeSlot 0 text kept by keepMemberText.
inline void setMemberTypeName(MemberEntry& member, const char* text, std::size_t length, int typeSlot) {
  member.typeName = text;
  member.typeNameLength = static_cast<uint8_t>(length);
  member.typeSlot = static_cast<uint16_t>(typeSlot);
}

// Sets a member's type name to a copy of text kept for the run (typeSlot 0);
// 0, the record unchanged, when memory for the copy is exhausted.
int keepMemberTypeName(MemberEntry& member, std::string_view text);

// Makes the records of entry's finished body a range of the arena (taking
// them in place at the arena's top, or moving them there), which stays
// entry.members for the rest of the run; 0 when memory is exhausted. A record
// that is no StructTable slot (a nested body) keeps its window: its members
// are written once, before the window serves another body.
int fitMemberArray(StructEntry& entry);

// Frees every chunk of the arena and of the kept member texts (at the end of a run).
void releaseMemberArena();
