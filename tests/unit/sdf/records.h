// Records of definition files built in memory, for the tests of the layout
// tools: members, structures, types and whole files as the reader gives them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sdf/file.h"

// A present member; a pointer depth also gives the pointer kind of a run without options.
inline SdfMember member(const char* name, const char* typeName, int32_t size, int32_t offset, int pointerDepth = 0,
                        int kind = 1) {
  SdfMember record;
  record.name = name;
  record.typeName = typeName;
  record.size = size;
  record.offset = offset;
  record.kind = kind;
  record.pointerKind = pointerDepth;
  record.pointerDepth = pointerDepth;
  record.present = 1;
  return record;
}

// A marked structure record holding members.
inline SdfStruct structure(const char* name, int32_t size, std::vector<SdfMember> members) {
  SdfStruct record;
  record.name = name;
  record.size = size;
  record.memberCount = static_cast<int32_t>(members.size());
  record.marker = 1;
  record.members = std::move(members);
  return record;
}

inline SdfType type(const char* name, int32_t size, const char* baseName = "", int32_t pointerDepth = 0) {
  SdfType record;
  record.name = name;
  record.baseName = baseName;
  record.size = size;
  record.pointerDepth = pointerDepth;
  return record;
}

// A file of those records, its header counting them.
inline SdfFile fileOf(std::vector<SdfStruct> structs, std::vector<SdfType> types = {}) {
  SdfFile file;
  file.structs = std::move(structs);
  file.types = std::move(types);
  file.numStructs = static_cast<int32_t>(file.structs.size());
  file.numTypes = static_cast<int32_t>(file.types.size());
  return file;
}

// The same file with the layout facts filled in, as the reader gives it.
inline SdfFile derivedFileOf(std::vector<SdfStruct> structs, std::vector<SdfType> types = {}) {
  SdfFile file = fileOf(std::move(structs), std::move(types));
  deriveLayoutFacts(file);
  return file;
}
