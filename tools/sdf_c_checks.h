// C checks of the layouts of a structure definition file: one _Static_assert per
// structure size and per member offset, to be compiled after the header the file
// was made from, so that a C compiler confirms (or refutes) every offset.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sdf_file.h"

// What the C checks need to know of every record of a file, found in one pass
// over it: which records are nested aggregates (a later record holds them) and
// which repeat an earlier record of another name member for member (the copy
// that typedef struct X Y; writes, or a structure of its own).
// Also the names a declarator list gave to an aggregate (a type of that name
// with itself as base name), and for a name of the file the first typedef name
// of its type without a pointer.
struct RecordFacts {
  std::vector<bool> nested;
  std::vector<bool> typedefCopy;
  std::unordered_set<std::string> declaratorNames;
  std::unordered_map<std::string, std::string> typedefNames;
};

// The facts of every record of file.
RecordFacts recordFactsOf(const SdfFile& file);

// How C spells the type of structure record `at`: "struct TAG", "union TAG" or a
// typedef name; empty, with the reason in reason, when C has no name for it or
// the file alone does not tell it for sure.
std::string cTypeOfRecord(const SdfFile& file, const RecordFacts& facts, std::size_t at, std::string& reason);

// True when the file suggests a typedef name rather than a tag for record `at`:
// a type of that name, or a record with the members of an earlier one (the copy
// that typedef struct X Y; writes). A guess, for when C has both names.
bool prefersTypedefName(const SdfFile& file, const RecordFacts& facts, std::size_t at);

// The name by which C's offsetof reaches member of structure record `at`; empty,
// with the reason in reason, for a member that C cannot name.
std::string cNameOfMember(const SdfFile& file, std::size_t at, const SdfMember& member, std::string& reason);

// The whole C text: a comment on its use, <stddef.h>, then for every structure
// record its checks, or comments for what is left out.
std::string formatCChecks(const SdfFile& file);

// The C names of one structure record and of its members, as the header's
// syntax tree gives them.
struct CNamesOfRecord {
  std::string type;                        // "struct TAG", "union TAG" or a typedef name; empty: none
  std::string reason;                      // why there is no type name
  std::vector<std::string> members;        // per member: the name offsetof takes, empty when left out
  std::vector<std::string> memberReasons;  // why a member is left out
};

// The same text with the names taken from the header (one entry per record).
std::string formatCChecks(const SdfFile& file, const std::vector<CNamesOfRecord>& names);
