// The C checks (sdfdump --c) of the layouts of a structure definition file:
// one _Static_assert per structure size and per member offset, to be compiled
// after the header the file was made from, so that a C compiler confirms (or
// refutes) every offset; the names come from the file alone or from the header.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "c/layout.h"
#include "sdf/file.h"

// How C spells the type of structure record `at`: "struct TAG", "union TAG" or a
// typedef name; empty, with the reason in reason, when C has no name for it or
// the file alone does not tell it for sure.
std::string cTypeOfRecord(const SdfFile& file, std::size_t at, std::string& reason);

// The name by which C's offsetof reaches member of structure record `at`; empty,
// with the reason in reason, for a member that C cannot name.
std::string cNameOfMember(const SdfFile& file, std::size_t at, const SdfMember& member, std::string& reason);

// The whole C text: a comment on its use (after the header as it is in the abi
// layout, under #pragma pack(1) in the packed one), offsetof where no header
// defined it, then for every structure record its checks, or comments for
// what is left out.
std::string formatCChecks(const SdfFile& file, LayoutMode layout = LayoutMode::packed);

// The same text with the names taken from the header (one entry per record);
// a name among the header's macros is checked with the macro set aside
// (#pragma push_macro, #undef, #pragma pop_macro), as the header's text knew it.
std::string formatCChecks(const SdfFile& file, const std::vector<CNamesOfRecord>& names,
                          LayoutMode layout = LayoutMode::packed, const std::set<std::string>& macros = {});
