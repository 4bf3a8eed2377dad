// Records, the two tables, the built-in types and the lookups by name.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "globals.h"
#include "tables/tables.h"

void setTextField(char* field, std::size_t width, std::string_view text) {
  std::size_t length = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, width - length);
}

// Copies a text field into the record, up to its NUL, the rest of the field zero.
static void putText(unsigned char* out, const char* field, std::size_t width) {
  std::size_t length = strnlen(field, width - 1);
  std::memcpy(out, field, length);
  std::memset(out + length, 0, width - length);
}

void encodeTypeEntry(const TypeEntry& entry, unsigned char* out) {
  std::memset(out, 0, kTypeEntryBytes);
  putText(out + typeField::name, entry.name, kNameField);
  putText(out + typeField::baseName, entry.baseName, kBaseNameField);
  putInt32(out + typeField::size, entry.size);
  putInt32(out + typeField::pointerDepth, entry.pointerDepth);
}

void encodeStructEntry(const StructEntry& entry, unsigned char* out) {
  std::memset(out, 0, kStructEntryBytes);
  putText(out + structField::name, entry.name, kNameField);
  putText(out + structField::description, entry.description, kDescriptionField);
  putInt32(out + structField::size, entry.size);
  putInt32(out + structField::memberCount, entry.memberCount);
  out[structField::marker] = entry.marker;
  out[structField::seg16] = entry.seg16;
}

void encodeMemberEntry(const MemberEntry& entry, unsigned char* out) {
  std::memset(out, 0, kMemberEntryBytes);
  putText(out + memberField::name, entry.name, kNameField);
  putText(out + memberField::typeName, entry.typeName, kTypeNameField);
  putInt32(out + memberField::size, entry.size);
  putInt32(out + memberField::offset, entry.offset);
  out[memberField::kind] = entry.kind;
  out[memberField::pointerKind] = entry.pointerKind;
  out[memberField::pointerDepth] = entry.pointerDepth;
  out[memberField::present] = entry.present;
}

std::string_view firstWord(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0' && text[length] != ' ' && text[length] != '\t') ++length;
  return {text, length};
}

struct BuiltinType {
  const char* name;
  int32_t size;
};

static constexpr BuiltinType kBuiltinTypes[] = {
    {"void", 0},     {"VOID", 0},   {"char", 1},     {"CHAR", 1},  {"UCHAR", 1},   {"uchar_t", 1},
    {"short", 2},    {"SHORT", 2},  {"USHORT", 2},   {"ushort_t", 2}, {"int", 4},  {"INT", 4},
    {"UINT", 4},     {"long", 4},   {"LONG", 4},     {"ULONG", 4}, {"ulong_t", 4}, {"PVOID", 4},
    {"unsigned", 4}, {"float", 8},  {"double", 8},
};

void registerBuiltinTypes() {
  for (const BuiltinType& builtin : kBuiltinTypes) {
    if (typeCount >= kTableSlots) break;
    TypeEntry& entry = TypeTable[typeCount];
    setField(entry.name, builtin.name);
    setField(entry.baseName, "");
    entry.size = builtin.size;
    entry.pointerDepth = 0;
    ++typeCount;
  }
}

void addType(const char* name, int32_t size, const char* baseName, int32_t pointerDepth) {
  // The name is compared as it would be stored: cut at the field's width.
  std::string_view full(name);
  std::string_view stored = full.substr(0, kNameField - 1);
  for (int slot = 0; slot < typeCount; ++slot) {
    if (stored == TypeTable[slot].name) return;
  }
  if (typeCount >= kTableSlots) {
    std::printf("Table full on line %d: %s\n", lineNumber, name);
    runFailed = 1;
    return;
  }
  TypeEntry& entry = TypeTable[typeCount];
  setField(entry.name, stored);
  setField(entry.baseName, baseName);
  entry.size = size;
  entry.pointerDepth = pointerDepth;
  ++typeCount;
}

int findType(const char* text) {
  std::string_view word = firstWord(text);
  if (word.empty()) return 0;
  for (int slot = 1; slot < typeCount; ++slot) {
    if (word == TypeTable[slot].name) return slot;
  }
  return 0;
}

int findStruct(const char* text) {
  std::string_view word = firstWord(text);
  for (int slot = selectionCount; slot <= structCount; ++slot) {
    if (word == StructTable[slot].name) return slot;
  }
  return 0;
}

int32_t sizeOfTypeName(const char* text) {
  int type = findType(text);
  if (type != 0) return TypeTable[type].size;
  int structure = findStruct(text);
  if (structure != 0) return StructTable[structure].size;
  std::printf("Unknown type: %s\n", text);
  return 0;
}

// First StructTable slot below structCount (selections included) named exactly text, or -1.
static int findStructBelowCount(std::string_view text) {
  for (int slot = 0; slot < structCount; ++slot) {
    if (text == StructTable[slot].name) return slot;
  }
  return -1;
}

int findStructForType(const char* typeName) {
  std::string_view text(typeName);
  int structure = findStructBelowCount(text);
  if (structure >= 0) return structure;
  for (int slot = 0; slot < typeCount; ++slot) {
    if (text != TypeTable[slot].name) continue;
    if (TypeTable[slot].baseName[0] == '\0') return -1;
    return findStructBelowCount(TypeTable[slot].baseName);
  }
  return -1;
}

StructEntry& placeStructTag(std::string_view tag) {
  StructEntry& slot = StructTable[structCount];
  setField(slot.name, tag);
  return slot;
}

MemberEntry* obtainMemberArray() {
  auto* block = static_cast<MemberEntry*>(std::calloc(kMemberSlots, sizeof(MemberEntry)));
  if (block != nullptr) memberBlocks.push_back(block);
  return block;
}
