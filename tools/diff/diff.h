// The diff (sdfdump --diff): layout differences between two structure
// definition files, the structures, members and types that were added, removed
// or changed, as text or JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdf/file.h"

enum class SdfChangeKind { added, removed, changed };

// One field whose value differs; a number field leaves the texts empty.
struct SdfFieldChange {
  // a field of the record ("size", "memberCount", "offset", "typeName", "seg16", ...),
  // "position", or a derived one: "union" (0 or 1), "bit", "bits", "dropped", "elements"
  std::string field;
  bool isText = false;
  int32_t oldNumber = 0;
  int32_t newNumber = 0;
  std::string oldText;
  std::string newText;
};

// Records are matched by name; the n-th record of a name in one file meets the
// n-th record of that name in the other (occurrence counts from 1).
struct SdfMemberChange {
  SdfChangeKind kind = SdfChangeKind::changed;
  std::string name;
  int occurrence = 1;
  SdfMember record;    // the new record, or the old one when removed
  std::size_t at = 0;  // its index in the file it comes from
  std::vector<SdfFieldChange> fields;
};

struct SdfStructChange {
  SdfChangeKind kind = SdfChangeKind::changed;
  std::string name;
  int occurrence = 1;
  SdfStruct record;    // the new record, or the old one when removed
  std::size_t at = 0;  // its index in the file it comes from
  std::vector<SdfFieldChange> fields;
  std::vector<SdfMemberChange> members;
};

struct SdfTypeChange {
  SdfChangeKind kind = SdfChangeKind::changed;
  std::string name;
  int occurrence = 1;
  SdfType record;      // the new record, or the old one when removed
  std::size_t at = 0;  // its index in the file it comes from (its slot less 1)
  std::vector<SdfFieldChange> fields;
};

struct SdfDiff {
  std::vector<SdfStructChange> structs;
  std::vector<SdfTypeChange> types;
};

// Compares every field of every record: structure size, member count,
// description, marker and seg16; member offset, size, type name, pointer depth,
// kind, pointer kind and present; type size, base name and pointer depth; and
// the order of the structures and of each structure's members that both files
// have. It also reports the derived facts: the union mark, bit positions and
// widths, dropped bits and element counts. Padding members (the target's gaps)
// are not compared as members and not counted: a gap that changes shows as the
// offsets of the members around it. The order of the type table is not
// compared. Changed and added records come in the order of the new file,
// removed ones after them in the order of the old file.
SdfDiff diffSdf(const SdfFile& oldFile, const SdfFile& newFile);

// True when the two layouts had no difference.
bool sdfLayoutsEqual(const SdfDiff& diff);

// One line per difference, "+ " added, "- " removed, "~ " changed, member lines
// indented under their structure; nothing when the layouts are equal.
std::string formatDiffText(const SdfDiff& diff);

// The differences as one JSON object, added and removed records complete.
std::string formatDiffJson(const SdfDiff& diff);
