// Inside the check (included only by tools/check/; the room offers check.h).
// The members of a structure record and of a C record as the check compares
// them: one slot per declarator with its place, paired in order by name, and
// the first point where two such lists part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "c/layout.h"
#include "check/check.h"
#include "sdf/file.h"

// One member as the comparison sees it: a name and its place, and what the
// pairing of the file's members with C's fields needs. The names are views of
// the records' own (the file's members, C's fields), which outlive the slots.
struct Slot {
  std::string_view name;
  bool anonymous = false;  // an aggregate without a name: '{' in the file, an unnamed record field in C
  std::string_view tag;    // C: the tag of the field's structure or union type
  bool holder = false;     // file: the member that holds a nested aggregate
  bool joined = false;     // file: a later declarator of a joined member, without a record of its own
  bool padding = false;    // bits no member names: an unnamed bit-field in C, a filler of the listing in the file
  std::string_view text;   // file: the whole member name
  std::size_t member = 0;  // file: the index of its member record
  MemberPlace place;
  int firstLine = 0;  // C: the lines of the declaration
  int lastLine = 0;
  std::string rule;  // model: the last documented difference applied up to this member
};

// Where a comparison first finds the two layouts apart.
struct PartAt {
  enum Kind { none, layout, missingInFile, missingInC, joined, size } kind = none;
  std::size_t i = 0;  // the file's slot
  std::size_t j = 0;  // the reference's slot
};

// The place of a part at the size, after every member.
inline constexpr std::size_t kEnd = SIZE_MAX;

// The file's members as slots: one per declarator, bit positions counted as vx
// fills its units. With C's slots, a bit-field whose width vx cut off with its
// name gets C's width.
std::vector<Slot> fileSlots(const SdfStruct& record, bool isUnion, const std::vector<Slot>* c = nullptr);

// C's fields as slots; the layouts give the tags of the records they hold.
std::vector<Slot> cSlots(const CRecord& record, const CLayouts& layouts);

// True when a name of the file is C's name, or C's name cut where vx cuts it.
bool sameName(std::string_view fileName, std::string_view cName);

// True when a file slot and a reference slot name the same member.
bool sameMember(const Slot& file, const Slot& reference);

// True when two places agree: bytes for a plain member, bits for a bit-field
// (and the size of its unit, unless bitsOnly: the abi listing chooses units of
// its own so that every bit lies where the target puts it).
bool samePlace(const MemberPlace& a, const MemberPlace& b, bool bitsOnly = false);

// Walks the two member lists in order and returns where they first part.
PartAt firstPart(const std::vector<Slot>& file, int64_t fileSize, const std::vector<Slot>& reference,
                 int64_t referenceSize, bool bitsOnly = false);

// True when part a lies before part b in the walk.
bool comesBefore(const PartAt& a, const PartAt& b);

// The C slot each member of the file pairs with, in order (the first
// declarator of a joined member); -1 where C has none.
std::vector<int> pairMembers(const std::vector<Slot>& file, const std::vector<Slot>& c, std::size_t memberCount);
