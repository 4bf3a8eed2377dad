#include "sdf/file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace {

// How many base names a resolution follows before it gives up.
constexpr int kResolveSteps = 64;

constexpr std::array<std::string_view, 21> kBuiltinNames = {
    "void", "VOID", "char", "CHAR", "UCHAR", "uchar_t", "short", "SHORT", "USHORT", "ushort_t", "int",
    "INT",  "UINT", "long", "LONG", "ULONG", "ulong_t", "PVOID", "unsigned", "float", "double"};

bool isSizedSpelling(const std::string& name) {
  return name == kSdfInt64Name || name == kSdfUint64Name || name == kSdfFloat32Name;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The width after each ':' of a bit-field name, read as a decimal number after
// blanks; 0 for a width that is not a number or not above 0, which adds nothing.
std::vector<int64_t> widthsIn(const std::string& name) {
  std::vector<int64_t> widths;
  for (std::size_t colon = name.find(':'); colon != std::string::npos; colon = name.find(':', colon + 1)) {
    const char* text = name.c_str() + colon + 1;
    while (isBlank(*text)) ++text;
    char* end = nullptr;
    long width = std::strtol(text, &end, 10);
    widths.push_back(end != text && width > 0 ? std::min<long>(width, INT32_MAX) : 0);
  }
  return widths;
}

// The sum of the widths of a bit-field name.
int64_t widthsOf(const std::string& name) {
  int64_t total = 0;
  for (int64_t width : widthsIn(name)) total += width;
  return total;
}

// The declarator before the ':' at `colon`: the text after the ',' before it (or
// from the start), without blanks around it.
std::string declaratorBefore(const std::string& name, std::size_t colon) {
  std::size_t comma = name.rfind(',', colon);
  std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
  std::size_t end = colon;
  while (begin < end && isBlank(name[begin])) ++begin;
  while (end > begin && isBlank(name[end - 1])) --end;
  return name.substr(begin, end - begin);
}

// Where a width that begins with the ':' at `at` ends: blanks, a sign and at
// least one digit after it; npos when no width stands there.
std::size_t widthEnd(const std::string& name, std::size_t at) {
  if (name[at] != ':') return std::string::npos;
  std::size_t position = at + 1;
  while (position < name.size() && isBlank(name[position])) ++position;
  if (position < name.size() && (name[position] == '+' || name[position] == '-')) ++position;
  std::size_t digits = position;
  while (position < name.size() && name[position] >= '0' && name[position] <= '9') ++position;
  return position > digits ? position : std::string::npos;
}

// The bit-field unit being filled while a record's members are walked.
struct OpenUnit {
  bool open = false;
  int32_t offset = 0;
  int32_t size = 0;
  int64_t usedBits = 0;
  int index = 0;  // counts the units of the record
};

// Places one bit-field member in the open unit, or opens a new one when the
// member does not continue it; returns the unit's index.
int placeBitField(OpenUnit& unit, SdfMember& member) {
  int64_t unitBits = 8 * static_cast<int64_t>(std::max<int32_t>(member.size, 0));
  bool continues = unit.open && member.offset == unit.offset && member.size == unit.size && unit.usedBits < unitBits;
  if (!continues) unit = OpenUnit{true, member.offset, member.size, 0, unit.index + 1};
  int64_t widths = widthsOf(member.name);
  member.bit = unit.usedBits;
  member.bits = std::min(widths, unitBits - unit.usedBits);
  member.droppedBits = widths - member.bits;
  unit.usedBits += widths;
  if (unit.usedBits >= unitBits) unit.open = false;
  return unit.index;
}

// The bit-field facts of a record's members; true when all of them lie in one unit.
bool placeBitFields(SdfStruct& record) {
  OpenUnit unit;
  int firstUnit = -1;
  bool oneUnit = true;
  for (SdfMember& member : record.members) {
    member.bitField = member.name.find(':') != std::string::npos && member.kind != 4;
    if (!member.bitField) {
      unit.open = false;
      oneUnit = false;
      continue;
    }
    int index = placeBitField(unit, member);
    if (firstUnit < 0) firstUnit = index;
    if (index != firstUnit) oneUnit = false;
  }
  return oneUnit;
}

// True when a record has two or more members, all at offset 0.
bool allAtOffsetZero(const SdfStruct& record) {
  if (record.members.size() < 2) return false;
  return std::all_of(record.members.begin(), record.members.end(),
                     [](const SdfMember& member) { return member.offset == 0; });
}

// The element count of an array member: its size over its element size when that
// divides it 2 or more times, else 0.
int64_t elementsOf(const SdfFile& file, std::size_t at, const SdfMember& member) {
  int64_t elementSize = elementSizeOf(file, at, member);
  if (elementSize <= 0 || member.size % elementSize != 0) return 0;
  int64_t count = member.size / elementSize;
  return count > 1 ? count : 0;
}

// The structure record of that name: the last one before index `before`, else the first in the file.
const SdfStruct* recordNamed(const SdfFile& file, const std::string& name, std::size_t before, std::size_t& index) {
  auto found = file.structIndex.find(name);
  if (found == file.structIndex.end()) return nullptr;
  const std::vector<std::size_t>& indexes = found->second;
  auto after = std::lower_bound(indexes.begin(), indexes.end(), before);
  index = after == indexes.begin() ? indexes.front() : *(after - 1);
  return &file.structs[index];
}

}  // namespace

void indexSdfNames(SdfFile& file) {
  file.typeIndex.clear();
  file.structIndex.clear();
  file.typedefIndex.clear();
  for (std::size_t at = 0; at < file.types.size(); ++at) {
    const SdfType& type = file.types[at];
    file.typeIndex.emplace(type.name, at);
    if (type.pointerDepth == 0 && !type.baseName.empty() && type.baseName != type.name) {
      file.typedefIndex.emplace(type.baseName, at);
    }
  }
  for (std::size_t at = 0; at < file.structs.size(); ++at) file.structIndex[file.structs[at].name].push_back(at);
}

SdfFile::SdfFile(const SdfFile& other)
    : numStructs(other.numStructs), numTypes(other.numTypes), structs(other.structs), types(other.types) {
  if (!other.typeIndex.empty() || !other.structIndex.empty()) indexSdfNames(*this);
}

SdfFile& SdfFile::operator=(const SdfFile& other) {
  if (this != &other) *this = SdfFile(other);
  return *this;
}

namespace {

// True for the member that holds a nested aggregate: its name and type name are the same.
bool holdsNested(const SdfMember& member) { return member.name == member.typeName; }

// Marks every record that a later record holds as a nested aggregate.
void markNestedRecords(SdfFile& file) {
  std::unordered_map<std::string, std::size_t> lastHolder;  // nested name -> the last record that holds it
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    for (const SdfMember& member : file.structs[at].members) {
      if (holdsNested(member)) lastHolder[member.name] = at;
    }
  }
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    auto found = lastHolder.find(file.structs[at].name);
    file.structs[at].nested = found != lastHolder.end() && found->second > at;
  }
}

// A hash of a record's size and its members' names, type names, sizes and
// offsets: records with the same members have the same hash.
std::size_t membersHash(const SdfStruct& record) {
  std::size_t hash = std::hash<int32_t>()(record.size);
  auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
  for (const SdfMember& member : record.members) {
    mix(std::hash<std::string>()(member.name));
    mix(std::hash<std::string>()(member.typeName));
    mix(static_cast<std::size_t>(static_cast<uint32_t>(member.size)) << 32 | static_cast<uint32_t>(member.offset));
  }
  return hash;
}

// True when two records have the same size and the same members: names, type names, sizes and offsets.
bool sameMembers(const SdfStruct& one, const SdfStruct& other) {
  return one.size == other.size &&
         std::equal(one.members.begin(), one.members.end(), other.members.begin(), other.members.end(),
                    [](const SdfMember& a, const SdfMember& b) {
                      return a.size == b.size && a.offset == b.offset && a.name == b.name && a.typeName == b.typeName;
                    });
}

// Marks every record that repeats an earlier record of another name member for member.
void markTypedefCopies(SdfFile& file) {
  struct Seen {
    std::size_t first;        // the first record of these members
    bool otherNames = false;  // a later record of these members had another name than the first
  };
  std::unordered_map<std::size_t, std::vector<Seen>> seen;  // by membersHash
  seen.reserve(file.structs.size());
  for (SdfStruct& record : file.structs) {
    std::vector<Seen>& alike = seen[membersHash(record)];
    auto entry = std::find_if(alike.begin(), alike.end(),
                              [&](const Seen& one) { return sameMembers(file.structs[one.first], record); });
    if (entry == alike.end()) {
      alike.push_back(Seen{static_cast<std::size_t>(&record - file.structs.data())});
      record.typedefCopy = false;
      continue;
    }
    const std::string& firstName = file.structs[entry->first].name;
    record.typedefCopy = entry->otherNames || firstName != record.name;
    if (firstName != record.name) entry->otherNames = true;
  }
}

// What a value of `size` bytes is when its type resolves to `type`, as the
// decoder reads it.
SdfValueForm formOf(const SdfResolvedType& type, int64_t size) {
  using Kind = SdfValueForm::Kind;
  SdfValueForm form;
  form.bits = 8 * size;
  const std::string& name = type.builtin;
  switch (type.kind) {
    case SdfResolvedType::Kind::record:
      form.kind = Kind::record;
      form.record = type.record;
      return form;
    case SdfResolvedType::Kind::pointer:
      form.kind = Kind::pointer;
      return form;
    case SdfResolvedType::Kind::builtin:
      if (size == 4 && name == kSdfFloat32Name) {
        form.kind = Kind::floating;
      } else if (size == 8 && (name == "float" || name == "double")) {
        form.kind = Kind::floating;
      } else if (size == 1 || size == 2 || size == 4 || (size == 8 && isSizedSpelling(name) && name != kSdfFloat32Name)) {
        form.kind = isSignedBuiltinName(name) ? Kind::signedInteger : Kind::unsignedInteger;
      }
      return form;
    case SdfResolvedType::Kind::unknown:
      if (size == 1 || size == 2 || size == 4) form.kind = Kind::unsignedInteger;
      return form;
  }
  return form;
}

// What the value of a member of record `at` is: a bit-field's by its bits, an
// array's by one element.
SdfValueForm memberFormOf(const SdfFile& file, std::size_t at, const SdfMember& member) {
  SdfResolvedType type = resolveType(file, member.typeName, at);
  if (member.bitField) {
    SdfValueForm form = formOf(type, member.size);
    bool isSigned = type.kind == SdfResolvedType::Kind::builtin && isSignedBuiltinName(type.builtin);
    form.kind = isSigned ? SdfValueForm::Kind::signedInteger : SdfValueForm::Kind::unsignedInteger;
    form.bits = member.bits;
    return form;
  }
  if (isPointerMember(member)) type.kind = SdfResolvedType::Kind::pointer;
  int64_t size = member.elements > 1 ? member.size / member.elements : member.size;
  return formOf(type, size);
}

// What the values of every type are: a pointer type's a pointer; a type named
// by a built-in name or a record is that; else the type its own base name
// resolves to, worked out once for each base name (a large file has many types
// of few base names).
void deriveTypeForms(SdfFile& file) {
  std::unordered_map<std::string, SdfResolvedType> byBaseName;
  std::size_t before = file.structs.size();
  for (SdfType& type : file.types) {
    SdfResolvedType resolved;
    if (type.pointerDepth != 0) {
      resolved.kind = SdfResolvedType::Kind::pointer;
    } else if (isBuiltinTypeName(type.name) || isSizedSpelling(type.name) || file.structIndex.count(type.name) != 0) {
      resolved = resolveType(file, type.name, before);
    } else if (!type.baseName.empty() && type.baseName != type.name) {
      auto [entry, added] = byBaseName.try_emplace(type.baseName);
      if (added) entry->second = resolveType(file, type.baseName, before);
      resolved = entry->second;
    }
    type.form = formOf(resolved, type.size);
  }
}

}  // namespace

bool isSignedBuiltinName(const std::string& name) {
  return name == "CHAR" || name == "char" || name == "SHORT" || name == "short" || name == "INT" || name == "int" ||
         name == "LONG" || name == "long" || name == kSdfInt64Name;
}

const SdfType* typeNamed(const SdfFile& file, const std::string& name) {
  auto found = file.typeIndex.find(name);
  return found == file.typeIndex.end() ? nullptr : &file.types[found->second];
}

bool isBuiltinTypeName(const std::string& name) {
  return std::find(kBuiltinNames.begin(), kBuiltinNames.end(), name) != kBuiltinNames.end();
}

const char* sdfSpellingCType(const std::string& name) {
  if (name == kSdfInt64Name) return "long long";
  if (name == kSdfUint64Name) return "unsigned long long";
  if (name == kSdfFloat32Name) return "float";
  return nullptr;
}

bool isPaddingName(const std::string& name) { return name.rfind(kSdfPaddingPrefix, 0) == 0; }

bool isPointerMember(const SdfMember& member) { return member.pointerKind != 0 || member.pointerDepth != 0; }

SdfResolvedType resolveType(const SdfFile& file, const std::string& name, std::size_t before) {
  SdfResolvedType resolved;
  std::string current = name;
  for (int step = 0; step < kResolveSteps && !current.empty(); ++step) {
    if (isSizedSpelling(current)) {
      resolved.kind = SdfResolvedType::Kind::builtin;
      resolved.builtin = current;
      return resolved;
    }
    if (isBuiltinTypeName(current)) {
      resolved.kind = current == "PVOID" ? SdfResolvedType::Kind::pointer : SdfResolvedType::Kind::builtin;
      resolved.builtin = current;
      return resolved;
    }
    if (recordNamed(file, current, before, resolved.record) != nullptr) {
      resolved.kind = SdfResolvedType::Kind::record;
      return resolved;
    }
    const SdfType* type = typeNamed(file, current);
    if (type == nullptr) break;
    if (type->pointerDepth != 0) {
      resolved.kind = SdfResolvedType::Kind::pointer;
      return resolved;
    }
    current = type->baseName;
  }
  return resolved;
}

int64_t elementSizeOf(const SdfFile& file, std::size_t at, const SdfMember& member) {
  const SdfType* type = typeNamed(file, member.typeName);
  bool starred = type == nullptr || type->pointerDepth == 0 || member.size % 4 == 0;
  if (isPointerMember(member) && starred) return 4;
  if (type != nullptr) return type->size;
  std::size_t index = 0;
  const SdfStruct* record = recordNamed(file, member.typeName, at, index);
  return record != nullptr ? record->size : 0;
}

std::string bitFieldName(const std::string& name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t end = widthEnd(name, at);
    if (end == std::string::npos) {
      out += name[at++];
      continue;
    }
    while (!out.empty() && isBlank(out.back())) out.pop_back();
    at = end;
  }
  return out;
}

std::vector<SdfBitPart> bitFieldParts(const SdfMember& member) {
  std::vector<int64_t> widths = widthsIn(member.name);
  if (!member.bitField || widths.size() < 2) return {};
  int64_t unitBits = 8 * static_cast<int64_t>(std::max<int32_t>(member.size, 0));
  std::vector<SdfBitPart> parts;
  int64_t position = member.bit;
  std::size_t colon = member.name.find(':');
  for (int64_t width : widths) {
    SdfBitPart part;
    part.name = declaratorBefore(member.name, colon);
    part.bit = std::min(position, unitBits);
    part.bits = std::clamp<int64_t>(unitBits - position, 0, width);
    part.droppedBits = width - part.bits;
    parts.push_back(part);
    position += width;
    colon = member.name.find(':', colon + 1);
  }
  return parts;
}

void deriveLayoutFacts(SdfFile& file, SdfFacts facts) {
  indexSdfNames(file);
  markNestedRecords(file);
  markTypedefCopies(file);
  if (facts == SdfFacts::names) return;
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    SdfStruct& record = file.structs[at];
    bool oneUnit = placeBitFields(record);
    record.isUnion = allAtOffsetZero(record) && !oneUnit;
    for (SdfMember& member : record.members) {
      member.elements = member.bitField ? 0 : elementsOf(file, at, member);
      member.padding = !member.bitField && isPaddingName(member.name);
      member.form = memberFormOf(file, at, member);
    }
  }
  deriveTypeForms(file);
}

bool isTypedefCopy(const SdfFile& file, std::size_t at) { return file.structs[at].typedefCopy; }

const SdfType* typedefOf(const SdfFile& file, const std::string& name) {
  auto found = file.typedefIndex.find(name);
  return found == file.typedefIndex.end() ? nullptr : &file.types[found->second];
}

bool prefersTypedefName(const SdfFile& file, std::size_t at) {
  const SdfType* type = typeNamed(file, file.structs[at].name);
  return (type != nullptr && type->pointerDepth == 0) || isTypedefCopy(file, at);
}
