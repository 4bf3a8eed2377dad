#include "decode/sdf_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "sdf/sdf_file.h"

namespace {

// What one decoding run shares: the file, the data and the count of values.
struct Decoder {
  const SdfFile& file;
  const SdfDataView& data;
  SdfDecodeBudget& budget;
};

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool isSignedBuiltin(const std::string& name) {
  return isOneOf(name, {"CHAR", "char", "SHORT", "short", "INT", "int", "LONG", "long"});
}

bool isFloatingBuiltin(const std::string& name) { return isOneOf(name, {"float", "double"}); }

bool isCharBuiltin(const std::string& name) { return isOneOf(name, {"char", "CHAR", "UCHAR"}); }

// The bytes of [offset, offset + size) when the data holds all of them, else nullptr.
const unsigned char* bytesAt(const SdfDataView& data, uint64_t offset, int64_t size) {
  if (size < 0 || offset < data.base) return nullptr;
  uint64_t start = offset - data.base;
  if (start > data.size || static_cast<uint64_t>(size) > data.size - start) return nullptr;
  return data.bytes + start;
}

// True when the data holds at least the first byte at offset.
bool startsInData(const SdfDataView& data, uint64_t offset) {
  return offset >= data.base && offset - data.base < data.size;
}

// A little-endian unsigned number of 1 to 8 bytes.
uint64_t readLittleEndian(const unsigned char* bytes, int64_t size) {
  uint64_t value = 0;
  for (int64_t at = size; at-- > 0;) value = (value << 8) | bytes[at];
  return value;
}

// Counts one more value; false once the run has decoded too many.
bool countValue(Decoder& decoder) {
  if (decoder.budget.used >= decoder.budget.limit) {
    decoder.budget.reached = true;
    return false;
  }
  ++decoder.budget.used;
  return true;
}

// The node's raw bytes as far as the data holds them.
void keepRawBytes(const Decoder& decoder, SdfDecoded& node) {
  node.form = SdfDecoded::Form::raw;
  for (int64_t at = 0; at < node.size && startsInData(decoder.data, node.offset + at); ++at) {
    node.raw.push_back(decoder.data.bytes[node.offset + at - decoder.data.base]);
  }
}

// A scalar of a built-in type: integers of 1, 2 and 4 bytes, float and double
// of 8 bytes, else raw bytes. A type that resolves to no built-in one is unsigned.
void decodeScalar(const Decoder& decoder, const std::string& builtin, SdfDecoded& node) {
  const unsigned char* bytes = bytesAt(decoder.data, node.offset, node.size);
  if (bytes == nullptr) {
    node.form = SdfDecoded::Form::missing;
    return;
  }
  uint64_t value = node.size > 0 && node.size <= 8 ? readLittleEndian(bytes, node.size) : 0;
  if (node.size == 1 || node.size == 2 || node.size == 4) {
    node.form = SdfDecoded::Form::integer;
    node.isSigned = isSignedBuiltin(builtin);
    uint64_t signBit = uint64_t{1} << (8 * node.size - 1);
    node.integer = node.isSigned && (value & signBit) ? static_cast<int64_t>(value) - static_cast<int64_t>(signBit << 1)
                                                      : static_cast<int64_t>(value);
  } else if (node.size == 8 && isFloatingBuiltin(builtin)) {
    node.form = SdfDecoded::Form::real;
    std::memcpy(&node.real, &value, sizeof node.real);
  } else {
    keepRawBytes(decoder, node);
  }
}

// A string: the characters up to the first NUL, and all its bytes.
void decodeText(const Decoder& decoder, SdfDecoded& node) {
  const unsigned char* bytes = bytesAt(decoder.data, node.offset, node.size);
  if (bytes == nullptr) {
    node.form = SdfDecoded::Form::missing;
    return;
  }
  node.form = SdfDecoded::Form::text;
  node.raw.assign(bytes, bytes + node.size);
  const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(node.size));
  std::size_t length = nul ? static_cast<const unsigned char*>(nul) - bytes : static_cast<std::size_t>(node.size);
  node.text.assign(reinterpret_cast<const char*>(bytes), length);
}

// An address of 1 to 8 bytes; a pointer of another size as raw bytes.
void decodePointerValue(const Decoder& decoder, SdfDecoded& node) {
  const unsigned char* bytes = bytesAt(decoder.data, node.offset, node.size);
  if (bytes == nullptr) {
    node.form = SdfDecoded::Form::missing;
  } else if (node.size >= 1 && node.size <= 8) {
    node.form = SdfDecoded::Form::pointer;
    node.integer = static_cast<int64_t>(readLittleEndian(bytes, node.size));
  } else {
    keepRawBytes(decoder, node);
  }
}

std::vector<SdfDecoded> decodeMembers(Decoder& decoder, std::size_t at, uint64_t offset, int depth);

// A nested record over the node's bytes; past the depth limit its raw bytes.
void decodeNestedRecord(Decoder& decoder, std::size_t at, int depth, SdfDecoded& node) {
  const SdfStruct& record = decoder.file.structs[at];
  node.recordName = record.name;
  node.isUnion = record.isUnion;
  if (!startsInData(decoder.data, node.offset) && node.size > 0) {
    node.form = SdfDecoded::Form::missing;
  } else if (depth >= kDecodeDepthLimit) {
    keepRawBytes(decoder, node);
    node.depthLimit = true;
  } else {
    node.form = SdfDecoded::Form::record;
    node.children = decodeMembers(decoder, at, node.offset, depth + 1);
  }
}

// One value of a type over the node's bytes: a record, a string, or a scalar.
void decodeValue(Decoder& decoder, const SdfResolvedType& type, int depth, SdfDecoded& node) {
  switch (type.kind) {
    case SdfResolvedType::Kind::record:
      decodeNestedRecord(decoder, type.record, depth, node);
      return;
    case SdfResolvedType::Kind::pointer:
      decodePointerValue(decoder, node);
      return;
    case SdfResolvedType::Kind::builtin:
      if (node.size > 1 && isCharBuiltin(type.builtin)) {
        decodeText(decoder, node);
        return;
      }
      decodeScalar(decoder, type.builtin, node);
      return;
    case SdfResolvedType::Kind::unknown:
      decodeScalar(decoder, "", node);
      return;
  }
}

// An array, element by element; each element decoded by decodeElement.
template <typename DecodeElement>
void decodeArray(Decoder& decoder, int64_t count, int64_t elementSize, SdfDecoded& node, DecodeElement decodeElement) {
  if (bytesAt(decoder.data, node.offset, node.size) == nullptr) {
    node.form = SdfDecoded::Form::missing;
    return;
  }
  node.form = SdfDecoded::Form::array;
  for (int64_t index = 0; index < count && countValue(decoder); ++index) {
    SdfDecoded element;
    element.typeName = node.typeName;
    element.index = index;
    element.offset = node.offset + static_cast<uint64_t>(index * elementSize);
    element.size = elementSize;
    decodeElement(element);
    node.children.push_back(std::move(element));
  }
}

// The value of node.bits bits of the unit from node.bit up, sign-extended
// when signed; raw bytes of the unit when no width was read or the width is
// more than 64 bits.
void readBits(const Decoder& decoder, const unsigned char* unit, bool isSigned, SdfDecoded& node) {
  if (node.bits <= 0 || node.bits > 64) {
    keepRawBytes(decoder, node);
    return;
  }
  uint64_t value = 0;
  for (int64_t at = 0; at < node.bits; ++at) {
    int64_t bit = node.bit + at;
    value |= static_cast<uint64_t>((unit[bit / 8] >> (bit % 8)) & 1) << at;
  }
  node.form = SdfDecoded::Form::integer;
  node.isSigned = isSigned;
  uint64_t signBit = uint64_t{1} << (node.bits - 1);
  if (isSigned && node.bits < 64 && (value & signBit)) value |= ~((signBit << 1) - 1);
  node.integer = static_cast<int64_t>(value);
}

// A bit-field: its bits of the unit, from the least significant bit up; a
// member that joins several declarators also gets the value of each.
void decodeBitField(Decoder& decoder, const SdfMember& member, const SdfResolvedType& type, SdfDecoded& node) {
  const unsigned char* unit = bytesAt(decoder.data, node.offset, node.size);
  if (unit == nullptr) {
    node.form = SdfDecoded::Form::missing;
    return;
  }
  bool isSigned = type.kind == SdfResolvedType::Kind::builtin && isSignedBuiltin(type.builtin);
  readBits(decoder, unit, isSigned, node);
  for (const SdfBitPart& part : bitFieldParts(member)) {
    if (!countValue(decoder)) break;
    SdfDecoded child;
    child.name = part.name;
    child.typeName = node.typeName;
    child.offset = node.offset;
    child.size = node.size;
    child.bitField = true;
    child.bit = part.bit;
    child.bits = part.bits;
    child.droppedBits = part.droppedBits;
    readBits(decoder, unit, isSigned, child);
    node.children.push_back(std::move(child));
  }
}

// One member of record `at`, whose record starts at recordOffset.
SdfDecoded decodeMember(Decoder& decoder, std::size_t at, const SdfMember& member, uint64_t recordOffset,
                        int depth) {
  SdfDecoded node;
  node.name = member.bitField ? bitFieldName(member.name) : member.name;
  node.typeName = member.typeName;
  node.size = member.size;
  int64_t offset = static_cast<int64_t>(recordOffset) + member.offset;
  if (offset < 0 || member.size < 0) {
    node.form = SdfDecoded::Form::missing;
    return node;
  }
  node.offset = static_cast<uint64_t>(offset);
  SdfResolvedType type = resolveType(decoder.file, member.typeName, at);
  if (member.bitField) {
    node.bitField = true;
    node.bit = member.bit;
    node.bits = member.bits;
    node.droppedBits = member.droppedBits;
    decodeBitField(decoder, member, type, node);
    return node;
  }
  bool pointer = isPointerMember(member) || type.kind == SdfResolvedType::Kind::pointer;
  if (pointer) type.kind = SdfResolvedType::Kind::pointer;
  bool text = type.kind == SdfResolvedType::Kind::builtin && isCharBuiltin(type.builtin);
  if (member.elements > 1 && !text) {
    decodeArray(decoder, member.elements, elementSizeOf(decoder.file, at, member), node,
                [&](SdfDecoded& element) { decodeValue(decoder, type, depth, element); });
  } else {
    decodeValue(decoder, type, depth, node);
  }
  return node;
}

std::vector<SdfDecoded> decodeMembers(Decoder& decoder, std::size_t at, uint64_t offset, int depth) {
  std::vector<SdfDecoded> members;
  for (const SdfMember& member : decoder.file.structs[at].members) {
    if (!countValue(decoder)) break;
    members.push_back(decodeMember(decoder, at, member, offset, depth));
  }
  return members;
}

// True when a decoded member or anything inside it is missing.
bool holdsMissing(const SdfDecoded& node) {
  if (node.form == SdfDecoded::Form::missing) return true;
  return std::any_of(node.children.begin(), node.children.end(), holdsMissing);
}

}  // namespace

SdfDecodedRecord decodeRecord(const SdfFile& file, std::size_t at, uint64_t offset, const SdfDataView& data,
                              SdfDecodeBudget& budget) {
  Decoder decoder{file, data, budget};
  const SdfStruct& record = file.structs[at];
  SdfDecodedRecord out;
  out.name = record.name;
  out.offset = offset;
  out.size = record.size;
  out.isUnion = record.isUnion;
  out.members = decodeMembers(decoder, at, offset, 1);
  out.complete = std::none_of(out.members.begin(), out.members.end(), holdsMissing) &&
                 bytesAt(data, offset, record.size) != nullptr;
  return out;
}
