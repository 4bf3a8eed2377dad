#include "decode/sdf_decode.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "decode/sdf_decode_format.h"

namespace {

// How much text the output gathers before it hands it to its stream.
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

// What one record's decoding shares: the file, the data, the form, the bounds
// and the output, and whether a member lay outside the data.
struct Decoder {
  const SdfFile& file;
  const SdfDataView& data;
  bool json;
  SdfDecodeBudget& budget;
  SdfDecodeOutput& out;
  bool sawMissing = false;
};

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool isSignedBuiltin(const std::string& name) {
  return isOneOf(name, {"CHAR", "char", "SHORT", "short", "INT", "int", "LONG", "long", kSdfInt64Name});
}

bool isFloatingBuiltin(const std::string& name) { return isOneOf(name, {"float", "double"}); }

bool isCharBuiltin(const std::string& name) { return isOneOf(name, {"char", "CHAR", "UCHAR"}); }

bool isInt64Builtin(const std::string& name) { return isOneOf(name, {kSdfInt64Name, kSdfUint64Name}); }

// The bytes of [offset, offset + size) when the data holds all of them, else nullptr.
const unsigned char* bytesAt(const SdfDataView& data, uint64_t offset, int64_t size) {
  if (size < 0 || offset < data.base) return nullptr;
  uint64_t start = offset - data.base;
  if (start > data.size || static_cast<uint64_t>(size) > data.size - start) return nullptr;
  static const unsigned char none = 0;  // where no bytes are wanted, even of empty data
  return size == 0 ? &none : data.bytes + start;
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

// Writes text to the output and counts its bytes.
void emit(Decoder& decoder, std::string_view text) {
  decoder.budget.bytes += text.size();
  decoder.out.write(text);
}

// Counts one more value; false once the record has yielded too many values or
// too many bytes of output.
bool countValue(Decoder& decoder) {
  SdfDecodeBudget& budget = decoder.budget;
  if (budget.reached != SdfDecodeBudget::Reached::none) return false;
  if (budget.values >= budget.valueLimit) budget.reached = SdfDecodeBudget::Reached::values;
  if (budget.bytes >= budget.byteLimit) budget.reached = SdfDecodeBudget::Reached::bytes;
  if (budget.reached != SdfDecodeBudget::Reached::none) return false;
  ++budget.values;
  return true;
}

// True when `wide` more bytes of output fit in the record's bound; else the bound is reached.
bool roomFor(Decoder& decoder, std::size_t wide) {
  SdfDecodeBudget& budget = decoder.budget;
  if (budget.bytes <= budget.byteLimit && wide <= budget.byteLimit - budget.bytes) return true;
  budget.reached = SdfDecodeBudget::Reached::bytes;
  return false;
}

// Writes an opening or a whole value when it fits in the record's bound; else
// the bound is reached and nothing is written.
bool emitWithin(Decoder& decoder, const std::string& text) {
  if (!roomFor(decoder, text.size())) return false;
  emit(decoder, text);
  return true;
}

SdfLeaf missingLeaf() {
  SdfLeaf leaf;
  leaf.form = SdfLeaf::Form::missing;
  return leaf;
}

// The raw bytes of [offset, offset + size) as far as the data holds them.
SdfLeaf rawLeaf(const Decoder& decoder, uint64_t offset, int64_t size) {
  SdfLeaf leaf;
  if (!startsInData(decoder.data, offset) || size <= 0) return leaf;
  uint64_t start = offset - decoder.data.base;
  leaf.bytes = decoder.data.bytes + start;
  leaf.length = static_cast<std::size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), decoder.data.size - start));
  return leaf;
}

// An integer of `size` bytes, sign-extended when signed.
SdfLeaf integerLeaf(uint64_t value, int64_t size, bool isSigned) {
  SdfLeaf leaf;
  leaf.form = SdfLeaf::Form::integer;
  leaf.isSigned = isSigned;
  if (isSigned && size < 8 && (value & (uint64_t{1} << (8 * size - 1)))) value |= ~uint64_t{0} << (8 * size);
  leaf.integer = static_cast<int64_t>(value);
  return leaf;
}

// A scalar of a built-in type: integers of 1, 2 and 4 bytes and the 64-bit
// integer spellings of 8, float and double of 8 bytes and the single spelling of
// 4, else raw bytes. A type that resolves to no built-in one is unsigned.
SdfLeaf scalarLeaf(const Decoder& decoder, const std::string& builtin, const SdfPlace& place) {
  const unsigned char* bytes = bytesAt(decoder.data, place.offset, place.size);
  if (bytes == nullptr) return missingLeaf();
  uint64_t value = place.size > 0 && place.size <= 8 ? readLittleEndian(bytes, place.size) : 0;
  if (place.size == 4 && builtin == kSdfFloat32Name) {
    SdfLeaf leaf;
    leaf.form = SdfLeaf::Form::single;
    float single = 0;
    uint32_t bits = static_cast<uint32_t>(value);
    std::memcpy(&single, &bits, sizeof single);
    leaf.real = single;
    return leaf;
  }
  if (place.size == 1 || place.size == 2 || place.size == 4 || (place.size == 8 && isInt64Builtin(builtin))) {
    return integerLeaf(value, place.size, isSignedBuiltin(builtin));
  }
  if (place.size == 8 && isFloatingBuiltin(builtin)) {
    SdfLeaf leaf;
    leaf.form = SdfLeaf::Form::real;
    std::memcpy(&leaf.real, &value, sizeof leaf.real);
    return leaf;
  }
  return rawLeaf(decoder, place.offset, place.size);
}

// A string: the characters up to the first NUL, and all its bytes.
SdfLeaf textLeaf(const Decoder& decoder, const SdfPlace& place) {
  const unsigned char* bytes = bytesAt(decoder.data, place.offset, place.size);
  if (bytes == nullptr) return missingLeaf();
  SdfLeaf leaf;
  leaf.form = SdfLeaf::Form::text;
  leaf.bytes = bytes;
  leaf.length = static_cast<std::size_t>(place.size);
  const void* nul = std::memchr(bytes, 0, leaf.length);
  leaf.textLength = nul ? static_cast<const unsigned char*>(nul) - bytes : leaf.length;
  return leaf;
}

// An address of 1 to 8 bytes; a pointer of another size as raw bytes.
SdfLeaf pointerLeaf(const Decoder& decoder, const SdfPlace& place) {
  const unsigned char* bytes = bytesAt(decoder.data, place.offset, place.size);
  if (bytes == nullptr) return missingLeaf();
  if (place.size < 1 || place.size > 8) return rawLeaf(decoder, place.offset, place.size);
  SdfLeaf leaf;
  leaf.form = SdfLeaf::Form::pointer;
  leaf.integer = static_cast<int64_t>(readLittleEndian(bytes, place.size));
  return leaf;
}

// The value of place.bits bits of the unit from place.bit up, sign-extended
// when signed; raw bytes of the unit when no width was read or the width is
// more than 64 bits.
SdfLeaf bitsLeaf(const Decoder& decoder, const unsigned char* unit, bool isSigned, const SdfPlace& place) {
  if (place.bits <= 0 || place.bits > 64) return rawLeaf(decoder, place.offset, place.size);
  uint64_t value = 0;
  for (int64_t at = 0; at < place.bits; ++at) {
    int64_t bit = place.bit + at;
    value |= static_cast<uint64_t>((unit[bit / 8] >> (bit % 8)) & 1) << at;
  }
  SdfLeaf leaf;
  leaf.form = SdfLeaf::Form::integer;
  leaf.isSigned = isSigned;
  uint64_t signBit = uint64_t{1} << (place.bits - 1);
  if (isSigned && place.bits < 64 && (value & signBit)) value |= ~((signBit << 1) - 1);
  leaf.integer = static_cast<int64_t>(value);
  return leaf;
}

// The indent of a JSON member line at depth.
std::string memberLead(int depth, bool first) {
  return (first ? "\n" : ",\n") + std::string(2 * static_cast<std::size_t>(depth) + 2, ' ');
}

// Writes a leaf at place: a text line, a JSON member or a JSON array element.
// Nothing is written when it would pass the record's bound: its wide bytes are
// weighed before its text is built.
void writeLeaf(Decoder& decoder, const SdfPlace& place, const SdfLeaf& leaf, int depth, std::string_view lead) {
  if (!roomFor(decoder, leafWideBytes(leaf, decoder.json))) return;
  std::string text;
  if (!decoder.json) {
    text = placeText(place, depth) + leafText(place, leaf) + "\n";
  } else if (place.index >= 0) {
    text = std::string(lead) + leafJsonValue(leaf, true);
  } else {
    text = std::string(lead) + memberJsonHead(place) + leafJsonValue(leaf, false) + leafJsonMarks(place, leaf) +
           leafJsonTail(leaf) + "}";
  }
  if (emitWithin(decoder, text) && leaf.form == SdfLeaf::Form::missing) decoder.sawMissing = true;
}

void writeMembers(Decoder& decoder, std::size_t at, uint64_t offset, int nesting, int depth);

// A nested record over place, its members under it; past the depth limit its raw bytes.
void writeRecord(Decoder& decoder, std::size_t at, const SdfPlace& place, int nesting, int depth, std::string_view lead) {
  const SdfStruct& record = decoder.file.structs[at];
  if (!startsInData(decoder.data, place.offset) && place.size > 0) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  if (nesting >= kDecodeDepthLimit) {
    SdfLeaf leaf = rawLeaf(decoder, place.offset, place.size);
    leaf.depthLimit = true;
    writeLeaf(decoder, place, leaf, depth, lead);
    return;
  }
  std::string kind = std::string(record.isUnion ? "union " : "struct ") + quotedValue(record.name, decoder.json);
  if (!decoder.json) {
    if (emitWithin(decoder, placeText(place, depth) + kind + "\n")) {
      writeMembers(decoder, at, place.offset, nesting + 1, depth + 1);
    }
    return;
  }
  bool element = place.index >= 0;
  if (!emitWithin(decoder, std::string(lead) + (element ? "" : memberJsonHead(place)) + "{\"struct\": " +
                               quotedValue(record.name, true) + (record.isUnion ? ", \"union\": true" : "") +
                               ", \"members\": ")) {
    return;
  }
  writeMembers(decoder, at, place.offset, nesting + 1, depth + 1);
  emit(decoder, element ? "}" : "}}");
}

// One value of a type over place: a record, a pointer, a string, or a scalar.
void writeValue(Decoder& decoder, const SdfResolvedType& type, const SdfPlace& place, int nesting, int depth,
                std::string_view lead) {
  switch (type.kind) {
    case SdfResolvedType::Kind::record:
      writeRecord(decoder, type.record, place, nesting, depth, lead);
      return;
    case SdfResolvedType::Kind::pointer:
      writeLeaf(decoder, place, pointerLeaf(decoder, place), depth, lead);
      return;
    case SdfResolvedType::Kind::builtin:
      writeLeaf(decoder, place,
                place.size > 1 && isCharBuiltin(type.builtin) ? textLeaf(decoder, place)
                                                              : scalarLeaf(decoder, type.builtin, place),
                depth, lead);
      return;
    case SdfResolvedType::Kind::unknown:
      writeLeaf(decoder, place, scalarLeaf(decoder, "", place), depth, lead);
      return;
  }
}

// An array, element by element, each a value of type.
void writeArray(Decoder& decoder, const SdfResolvedType& type, int64_t count, int64_t elementSize,
                const SdfPlace& place, int nesting, int depth, std::string_view lead) {
  if (bytesAt(decoder.data, place.offset, place.size) == nullptr) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  if (!emitWithin(decoder, decoder.json ? std::string(lead) + memberJsonHead(place) + "["
                                        : placeText(place, depth) + "elements " + std::to_string(count) + "\n")) {
    return;
  }
  // A JSON element is written where the array stands, a text element on a line under it.
  int elementDepth = decoder.json ? depth : depth + 1;
  int64_t written = 0;
  for (int64_t index = 0; index < count && countValue(decoder); ++index) {
    SdfPlace element;
    element.typeName = place.typeName;
    element.index = index;
    element.offset = place.offset + static_cast<uint64_t>(index * elementSize);
    element.size = elementSize;
    std::size_t before = decoder.budget.bytes;
    writeValue(decoder, type, element, nesting, elementDepth, decoder.json && written > 0 ? ", " : "");
    if (decoder.budget.bytes != before) ++written;
  }
  if (!decoder.json) return;
  bool pointers = written > 0 && type.kind == SdfResolvedType::Kind::pointer && elementSize >= 1 && elementSize <= 8;
  emit(decoder, std::string("]") + (pointers ? ", \"pointer\": true" : "") + "}");
}

// A bit-field: its bits of the unit, from the least significant bit up; a
// member that joins several declarators also gets the value of each, under it.
void writeBitField(Decoder& decoder, const SdfMember& member, const SdfResolvedType& type, const SdfPlace& place,
                   int depth, std::string_view lead) {
  const unsigned char* unit = bytesAt(decoder.data, place.offset, place.size);
  if (unit == nullptr) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  bool isSigned = type.kind == SdfResolvedType::Kind::builtin && isSignedBuiltin(type.builtin);
  SdfLeaf leaf = bitsLeaf(decoder, unit, isSigned, place);
  std::vector<SdfBitPart> parts = bitFieldParts(member);
  if (parts.empty() || !roomFor(decoder, leafWideBytes(leaf, decoder.json))) {
    writeLeaf(decoder, place, leaf, depth, lead);
    return;
  }
  if (!emitWithin(decoder, decoder.json ? std::string(lead) + memberJsonHead(place) + leafJsonValue(leaf, false) +
                                            leafJsonMarks(place, leaf) + ", \"parts\": ["
                                      : placeText(place, depth) + leafText(place, leaf) + "\n")) {
    return;
  }
  bool first = true;
  for (const SdfBitPart& part : parts) {
    if (!countValue(decoder)) break;
    SdfPlace partPlace = place;
    partPlace.name = part.name;
    partPlace.bit = part.bit;
    partPlace.bits = part.bits;
    partPlace.droppedBits = part.droppedBits;
    writeLeaf(decoder, partPlace, bitsLeaf(decoder, unit, isSigned, partPlace), depth + 1,
              decoder.json ? memberLead(depth + 1, first) : "");
    first = false;
  }
  if (decoder.json) emit(decoder, "]" + leafJsonTail(leaf) + "}");
}

// One member of record `at`, whose record starts at recordOffset.
void writeMember(Decoder& decoder, std::size_t at, const SdfMember& member, uint64_t recordOffset, int nesting,
                 int depth, std::string_view lead) {
  std::string name = member.bitField ? bitFieldName(member.name) : member.name;
  SdfPlace place;
  place.name = name;
  place.typeName = member.typeName;
  place.size = member.size;
  int64_t offset = static_cast<int64_t>(recordOffset) + member.offset;
  if (offset < 0 || member.size < 0) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  place.offset = static_cast<uint64_t>(offset);
  SdfResolvedType type = resolveType(decoder.file, member.typeName, at);
  if (member.bitField) {
    place.bitField = true;
    place.bit = member.bit;
    place.bits = member.bits;
    place.droppedBits = member.droppedBits;
    writeBitField(decoder, member, type, place, depth, lead);
    return;
  }
  if (isPointerMember(member)) type.kind = SdfResolvedType::Kind::pointer;
  bool text = type.kind == SdfResolvedType::Kind::builtin && isCharBuiltin(type.builtin);
  if (member.elements > 1 && !text) {
    writeArray(decoder, type, member.elements, elementSizeOf(decoder.file, at, member), place, nesting, depth, lead);
  } else {
    writeValue(decoder, type, place, nesting, depth, lead);
  }
}

// The members of record `at` at offset: text lines at depth, or a JSON list
// whose members stand at depth.
void writeMembers(Decoder& decoder, std::size_t at, uint64_t offset, int nesting, int depth) {
  if (decoder.json) emit(decoder, "[");
  bool first = true;
  for (const SdfMember& member : decoder.file.structs[at].members) {
    if (!countValue(decoder)) break;
    writeMember(decoder, at, member, offset, nesting, depth, decoder.json ? memberLead(depth, first) : "");
    first = false;
  }
  if (decoder.json) emit(decoder, "]");
}

std::string bytesText(uint64_t count, const char* what) { return std::to_string(count) + " " + what; }

}  // namespace

void SdfDecodeOutput::write(std::string_view piece) {
  text.append(piece);
  if (stream != nullptr && text.size() >= kOutputChunk) flush();
}

void SdfDecodeOutput::flush() {
  if (stream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  text.clear();
}

bool decodeRecord(const SdfFile& file, std::size_t at, uint64_t offset, const SdfDataView& data, bool json,
                  SdfDecodeBudget& budget, SdfDecodeOutput& out) {
  Decoder decoder{file, data, json, budget, out};
  const SdfStruct& record = file.structs[at];
  std::string name = quotedValue(record.name, json);
  if (json) {
    emit(decoder, "{\"struct\": " + name + ", \"offset\": " + std::to_string(offset) + ", \"size\": " +
                      std::to_string(record.size) + (record.isUnion ? ", \"union\": true" : "") + ", \"members\": ");
  } else {
    emit(decoder, std::string(record.isUnion ? "union " : "struct ") + name + " offset " + offsetText(offset) +
                      " size " + std::to_string(record.size) + "\n");
  }
  writeMembers(decoder, at, offset, 1, 1);
  if (json) emit(decoder, "}");
  return !decoder.sawMissing && bytesAt(data, offset, record.size) != nullptr;
}

SdfRecordSource memoryRecordSource(const SdfDataView& data) {
  uint64_t next = data.base;
  return [data, next](uint64_t size) mutable {
    uint64_t start = next - data.base;
    uint64_t length = std::min<uint64_t>(size, data.size - start);
    SdfDataView view{data.bytes + start, static_cast<std::size_t>(length), next};
    next += length;
    return view;
  };
}

SdfDecodeOutcome decodeRecords(const SdfFile& file, const SdfDecodeRequest& request, const SdfRecordSource& next,
                               const std::string& dataName, SdfDecodeOutput& out,
                               const std::function<void(const std::string&)>& report) {
  const SdfStruct& record = file.structs[request.record];
  uint64_t size = static_cast<uint64_t>(record.size > 0 ? record.size : 0);
  SdfDecodeOutcome outcome;
  for (uint64_t index = 0; request.count == 0 || index < request.count; ++index) {
    SdfDataView data = next(size);
    if (request.count == 0 && data.size < size) {
      if (data.size > 0) report(dataName + ": " + std::to_string(data.size) + " bytes after the last whole record left undecoded");
      break;
    }
    if (data.size == 0 && size > 0) {
      report(dataName + ": the data ends after " + std::to_string(index) + " of " + std::to_string(request.count) +
             " records of \"" + record.name + "\"");
      outcome.status = 1;
      break;
    }
    if (request.json) out.write(index ? ",\n  " : "  ");
    SdfDecodeBudget budget;
    budget.valueLimit = request.valueLimit;
    budget.byteLimit = request.byteLimit;
    bool complete = decodeRecord(file, request.record, data.base, data, request.json, budget, out);
    out.flush();
    ++outcome.decoded;
    if (budget.reached != SdfDecodeBudget::Reached::none) {
      bool values = budget.reached == SdfDecodeBudget::Reached::values;
      report("record at byte " + std::to_string(data.base) + ": more than " +
             (values ? bytesText(budget.valueLimit, "values") : bytesText(budget.byteLimit, "bytes of output")) +
             ", the rest left out");
      outcome.status = 1;
      break;
    }
    if (!complete) {
      report(data.size < size ? dataName + ": the data (" + std::to_string(data.base + data.size) +
                                    " bytes) ends inside the record of \"" + record.name + "\" at byte " +
                                    std::to_string(data.base) + ": members past its end are marked missing"
                              : "record at byte " + std::to_string(data.base) + ": members of \"" + record.name +
                                    "\" lie outside its " + std::to_string(size) +
                                    " bytes (a damaged definition file) and are marked missing");
      outcome.status = 1;
      break;
    }
    if (size == 0) {
      if (request.count != 1) {
        report("\"" + record.name + "\" has size " + std::to_string(record.size) +
               ": its records all lie over the same bytes, decoded once");
      }
      break;
    }
  }
  return outcome;
}
