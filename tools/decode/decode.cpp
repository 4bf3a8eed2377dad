#include "decode/decode.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "decode/format.h"

// One declarator of a bit-field member that joins several, with its heads.
struct SdfPartPlan {
  std::string textHead;
  std::string jsonHead;
  int64_t bit = 0;
  int64_t bits = 0;
  int64_t droppedBits = 0;
};

// How the values of a built-in type are read.
enum class SdfScalar { unsignedInteger, signedInteger, int64, uint64, real, single, other };

// One member of a record as the decoder writes it, worked out once.
struct SdfMemberPlan {
  enum class Shape { value, array, bitField, padding };
  Shape shape = Shape::value;
  const SdfMember* member = nullptr;
  std::string textHead;
  std::string jsonHead;
  SdfResolvedType type;
  SdfScalar scalar = SdfScalar::other;  // of a built-in type
  bool characters = false;              // a built-in char type: an array of it is a string or bytes
  bool unsignedCharacters = false;      // UCHAR: an array of it is a string only when it holds some text
  int64_t elements = 0;
  int64_t elementSize = 0;
  std::vector<SdfPartPlan> parts;  // of a bit-field member that joins several declarators
};

// A structure record as the decoder writes it: its kind and quoted name, its members.
struct SdfRecordPlan {
  std::string kind;  // struct "NAME" or union "NAME"
  std::string jsonName;
  std::vector<SdfMemberPlan> members;
};

namespace {

// How much text the output gathers before it hands it to its stream.
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

// What one record's decoding shares: the plans (the file, the form), the data,
// the bounds and the output, and whether a member lay outside the data.
struct Decoder {
  SdfDecodePlans& plans;
  const SdfDataView& data;
  bool json;
  SdfDecodeBudget& budget;
  SdfDecodeOutput& out;
  bool sawMissing = false;
};

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool isCharBuiltin(const std::string& name) { return isOneOf(name, {"char", "CHAR", "UCHAR"}); }

// How values of the built-in type `name` are read.
SdfScalar scalarOf(const std::string& name) {
  if (name == kSdfInt64Name) return SdfScalar::int64;
  if (name == kSdfUint64Name) return SdfScalar::uint64;
  if (name == kSdfFloat32Name) return SdfScalar::single;
  if (isOneOf(name, {"float", "double"})) return SdfScalar::real;
  return isSignedBuiltinName(name) ? SdfScalar::signedInteger : SdfScalar::unsignedInteger;
}

// ---- the plans ----

// The type name a member is shown by: the C type for the listing's reserved
// spellings, else the name in the file.
std::string shownTypeName(const std::string& typeName) {
  const char* cType = sdfSpellingCType(typeName);
  return cType != nullptr ? cType : typeName;
}

// The plan of one member of record `at`.
SdfMemberPlan memberPlan(const SdfFile& file, std::size_t at, const SdfMember& member) {
  SdfMemberPlan plan;
  plan.member = &member;
  std::string name = member.bitField ? bitFieldName(member.name) : member.name;
  std::string typeName = shownTypeName(member.typeName);
  plan.textHead = memberTextHead(name, typeName);
  plan.jsonHead = memberJsonHead(name, typeName);
  plan.type = resolveType(file, member.typeName, at);
  bool builtin = plan.type.kind == SdfResolvedType::Kind::builtin;
  plan.scalar = builtin ? scalarOf(plan.type.builtin) : SdfScalar::other;
  plan.characters = builtin && isCharBuiltin(plan.type.builtin);
  plan.unsignedCharacters = builtin && plan.type.builtin == "UCHAR";
  if (member.padding) {
    plan.shape = SdfMemberPlan::Shape::padding;
    return plan;
  }
  if (member.bitField) {
    plan.shape = SdfMemberPlan::Shape::bitField;
    for (const SdfBitPart& part : bitFieldParts(member)) {
      plan.parts.push_back({memberTextHead(part.name, typeName), memberJsonHead(part.name, typeName), part.bit,
                            part.bits, part.droppedBits});
    }
    return plan;
  }
  if (isPointerMember(member)) plan.type.kind = SdfResolvedType::Kind::pointer;
  bool text = plan.type.kind == SdfResolvedType::Kind::builtin && plan.characters;
  if (member.elements > 1 && !text) {
    plan.shape = SdfMemberPlan::Shape::array;
    plan.elements = member.elements;
    plan.elementSize = elementSizeOf(file, at, member);
  }
  return plan;
}

// The plan of record `at`, made when it is first asked for.
const SdfRecordPlan& recordPlan(SdfDecodePlans& plans, std::size_t at) {
  std::unique_ptr<SdfRecordPlan>& slot = plans.records[at];
  if (slot) return *slot;
  const SdfStruct& record = plans.file.structs[at];
  slot = std::make_unique<SdfRecordPlan>();
  slot->kind = std::string(record.isUnion ? "union " : "struct ") + quotedValue(record.name, plans.json);
  slot->jsonName = quotedValue(record.name, true);
  slot->members.reserve(record.members.size());
  for (const SdfMember& member : record.members) slot->members.push_back(memberPlan(plans.file, at, member));
  return *slot;
}

// ---- the data ----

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

// ---- the output and its bounds ----

// Writes text to the output and counts its bytes.
void emit(Decoder& decoder, std::string_view text) {
  decoder.budget.bytes += text.size();
  decoder.out.text.append(text);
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

// Keeps what was appended to the output since `mark` when it fits in the
// record's bound, counting it; else takes it back (the bound is reached).
bool keep(Decoder& decoder, std::size_t mark) {
  std::string& text = decoder.out.text;
  if (!roomFor(decoder, text.size() - mark)) {
    text.resize(mark);
    return false;
  }
  decoder.budget.bytes += text.size() - mark;
  decoder.out.flushWhenFull();
  return true;
}

// ---- leaves ----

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
SdfLeaf scalarLeaf(const Decoder& decoder, SdfScalar scalar, const SdfPlace& place) {
  const unsigned char* bytes = bytesAt(decoder.data, place.offset, place.size);
  if (bytes == nullptr) return missingLeaf();
  uint64_t value = place.size > 0 && place.size <= 8 ? readLittleEndian(bytes, place.size) : 0;
  if (place.size == 4 && scalar == SdfScalar::single) {
    SdfLeaf leaf;
    leaf.form = SdfLeaf::Form::single;
    float single = 0;
    uint32_t bits = static_cast<uint32_t>(value);
    std::memcpy(&single, &bits, sizeof single);
    leaf.real = single;
    return leaf;
  }
  bool int64 = scalar == SdfScalar::int64 || scalar == SdfScalar::uint64;
  if (place.size == 1 || place.size == 2 || place.size == 4 || (place.size == 8 && int64)) {
    return integerLeaf(value, place.size, scalar == SdfScalar::signedInteger || scalar == SdfScalar::int64);
  }
  if (place.size == 8 && scalar == SdfScalar::real) {
    SdfLeaf leaf;
    leaf.form = SdfLeaf::Form::real;
    std::memcpy(&leaf.real, &value, sizeof leaf.real);
    return leaf;
  }
  return rawLeaf(decoder, place.offset, place.size);
}

bool isTextByte(unsigned char c) { return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r'; }

// True when a character array holds text: characters up to its first NUL (or
// its end), and either some of them or (for a char array, not a byte array)
// nothing but zero bytes. Else (a GUID's bytes, a MAC address, a long double
// kept as bytes) it is shown as bytes.
bool holdsText(const unsigned char* bytes, std::size_t length, std::size_t textLength, bool byteArray) {
  if (!std::all_of(bytes, bytes + textLength, isTextByte)) return false;
  if (textLength > 0) return true;
  return !byteArray && std::all_of(bytes, bytes + length, [](unsigned char c) { return c == 0; });
}

// A character array: a string (the characters up to the first NUL, and all
// its bytes) when it holds text, else its bytes.
SdfLeaf textLeaf(const Decoder& decoder, const SdfPlace& place, bool byteArray) {
  const unsigned char* bytes = bytesAt(decoder.data, place.offset, place.size);
  if (bytes == nullptr) return missingLeaf();
  SdfLeaf leaf;
  leaf.bytes = bytes;
  leaf.length = static_cast<std::size_t>(place.size);
  const void* nul = std::memchr(bytes, 0, leaf.length);
  leaf.textLength = nul ? static_cast<const unsigned char*>(nul) - bytes : leaf.length;
  leaf.form = holdsText(bytes, leaf.length, leaf.textLength, byteArray) ? SdfLeaf::Form::text : SdfLeaf::Form::bytes;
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

// ---- writing ----

// Appends the lead of a JSON member line at depth.
void appendMemberLead(std::string& out, int depth, bool first) {
  out += first ? "\n" : ",\n";
  out.append(2 * static_cast<std::size_t>(depth) + 2, ' ');
}

// Writes a leaf at place: a text line, a JSON member or a JSON array element.
// Nothing is written when it would pass the record's bound: its wide bytes are
// weighed before its text is built.
void writeLeaf(Decoder& decoder, const SdfPlace& place, const SdfLeaf& leaf, int depth, std::string_view lead) {
  if (!roomFor(decoder, leafWideBytes(leaf, decoder.json))) return;
  std::string& out = decoder.out.text;
  std::size_t mark = out.size();
  if (!decoder.json) {
    appendPlaceText(out, place, depth);
    appendLeafText(out, place, leaf);
    out += '\n';
  } else if (place.index >= 0) {
    out += lead;
    appendLeafJsonValue(out, leaf, true);
  } else {
    out += lead;
    appendMemberJsonHead(out, place);
    appendLeafJsonValue(out, leaf, false);
    appendLeafJsonMarks(out, place, leaf);
    appendLeafJsonTail(out, leaf);
    out += '}';
  }
  if (keep(decoder, mark) && leaf.form == SdfLeaf::Form::missing) decoder.sawMissing = true;
}

void writeMembers(Decoder& decoder, std::size_t at, uint64_t offset, int nesting, int depth);

// A nested record over place, its members under it; past the depth limit its raw bytes.
void writeRecord(Decoder& decoder, std::size_t at, const SdfPlace& place, int nesting, int depth, std::string_view lead) {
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
  const SdfRecordPlan& plan = recordPlan(decoder.plans, at);
  std::string& out = decoder.out.text;
  std::size_t mark = out.size();
  if (!decoder.json) {
    appendPlaceText(out, place, depth);
    out += plan.kind;
    out += '\n';
    if (keep(decoder, mark)) writeMembers(decoder, at, place.offset, nesting + 1, depth + 1);
    return;
  }
  bool element = place.index >= 0;
  out += lead;
  if (!element) appendMemberJsonHead(out, place);
  out += "{\"struct\": ";
  out += plan.jsonName;
  if (decoder.plans.file.structs[at].isUnion) out += ", \"union\": true";
  out += ", \"members\": ";
  if (!keep(decoder, mark)) return;
  writeMembers(decoder, at, place.offset, nesting + 1, depth + 1);
  emit(decoder, element ? "}" : "}}");
}

// One value of a type over place: a record, a pointer, a string or bytes, or a scalar.
void writeValue(Decoder& decoder, const SdfMemberPlan& plan, const SdfPlace& place, int nesting, int depth,
                std::string_view lead) {
  switch (plan.type.kind) {
    case SdfResolvedType::Kind::record:
      writeRecord(decoder, plan.type.record, place, nesting, depth, lead);
      return;
    case SdfResolvedType::Kind::pointer:
      writeLeaf(decoder, place, pointerLeaf(decoder, place), depth, lead);
      return;
    case SdfResolvedType::Kind::builtin:
      writeLeaf(decoder, place,
                place.size > 1 && plan.characters ? textLeaf(decoder, place, plan.unsignedCharacters)
                                                  : scalarLeaf(decoder, plan.scalar, place),
                depth, lead);
      return;
    case SdfResolvedType::Kind::unknown:
      writeLeaf(decoder, place, scalarLeaf(decoder, SdfScalar::other, place), depth, lead);
      return;
  }
}

// Appends the opening of an array: its member line, or its JSON member up to "[".
bool openArray(Decoder& decoder, const SdfMemberPlan& plan, const SdfPlace& place, int depth, std::string_view lead) {
  std::string& out = decoder.out.text;
  std::size_t mark = out.size();
  if (decoder.json) {
    out += lead;
    appendMemberJsonHead(out, place);
    out += '[';
  } else {
    appendPlaceText(out, place, depth);
    out += "elements ";
    out += std::to_string(plan.elements);
    out += '\n';
  }
  return keep(decoder, mark);
}

// An array, element by element, each a value of the member's type.
void writeArray(Decoder& decoder, const SdfMemberPlan& plan, const SdfPlace& place, int nesting, int depth,
                std::string_view lead) {
  if (bytesAt(decoder.data, place.offset, place.size) == nullptr) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  if (!openArray(decoder, plan, place, depth, lead)) return;
  // A JSON element is written where the array stands, a text element on a line under it.
  int elementDepth = decoder.json ? depth : depth + 1;
  int64_t written = 0;
  for (int64_t index = 0; index < plan.elements && countValue(decoder); ++index) {
    SdfPlace element;
    element.index = index;
    element.offset = place.offset + static_cast<uint64_t>(index * plan.elementSize);
    element.size = plan.elementSize;
    std::size_t before = decoder.budget.bytes;
    writeValue(decoder, plan, element, nesting, elementDepth, decoder.json && written > 0 ? ", " : "");
    if (decoder.budget.bytes != before) ++written;
  }
  if (!decoder.json) return;
  bool pointers = written > 0 && plan.type.kind == SdfResolvedType::Kind::pointer && plan.elementSize >= 1 &&
                  plan.elementSize <= 8;
  emit(decoder, pointers ? "], \"pointer\": true}" : "]}");
}

// A bit-field: its bits of the unit, from the least significant bit up; a
// member that joins several declarators also gets the value of each, under it.
void writeBitField(Decoder& decoder, const SdfMemberPlan& plan, const SdfPlace& place, int depth,
                   std::string_view lead) {
  const unsigned char* unit = bytesAt(decoder.data, place.offset, place.size);
  if (unit == nullptr) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  bool isSigned = plan.scalar == SdfScalar::signedInteger || plan.scalar == SdfScalar::int64;
  SdfLeaf leaf = bitsLeaf(decoder, unit, isSigned, place);
  if (plan.parts.empty() || !roomFor(decoder, leafWideBytes(leaf, decoder.json))) {
    writeLeaf(decoder, place, leaf, depth, lead);
    return;
  }
  std::string& out = decoder.out.text;
  std::size_t mark = out.size();
  if (decoder.json) {
    out += lead;
    appendMemberJsonHead(out, place);
    appendLeafJsonValue(out, leaf, false);
    appendLeafJsonMarks(out, place, leaf);
    out += ", \"parts\": [";
  } else {
    appendPlaceText(out, place, depth);
    appendLeafText(out, place, leaf);
    out += '\n';
  }
  if (!keep(decoder, mark)) return;
  std::string partLead;
  for (const SdfPartPlan& part : plan.parts) {
    if (!countValue(decoder)) break;
    SdfPlace partPlace = place;
    partPlace.textHead = part.textHead;
    partPlace.jsonHead = part.jsonHead;
    partPlace.bit = part.bit;
    partPlace.bits = part.bits;
    partPlace.droppedBits = part.droppedBits;
    if (decoder.json) {
      partLead.clear();
      appendMemberLead(partLead, depth + 1, &part == &plan.parts.front());
    }
    writeLeaf(decoder, partPlace, bitsLeaf(decoder, unit, isSigned, partPlace), depth + 1, partLead);
  }
  if (!decoder.json) return;
  mark = out.size();
  out += ']';
  appendLeafJsonTail(out, leaf);
  out += '}';
  decoder.budget.bytes += out.size() - mark;
}

// Padding: marked as padding, its bytes shown only when asked for.
void writePadding(Decoder& decoder, const SdfPlace& place, int depth, std::string_view lead) {
  SdfLeaf leaf;
  bool show = decoder.plans.showPadding;
  if (show) leaf = bytesAt(decoder.data, place.offset, place.size) ? rawLeaf(decoder, place.offset, place.size)
                                                                    : missingLeaf();
  if (!roomFor(decoder, show ? leafWideBytes(leaf, decoder.json) : 0)) return;
  bool missing = leaf.form == SdfLeaf::Form::missing;
  std::string& out = decoder.out.text;
  std::size_t mark = out.size();
  if (!decoder.json) {
    appendPlaceText(out, place, depth);
    out += missing ? "padding missing" : "padding";
    if (show && leaf.length > 0) out += ' ';
    appendHex(out, leaf.bytes, leaf.length, true);
    out += '\n';
  } else {
    out += lead;
    appendMemberJsonPlace(out, place);
    out += ", \"padding\": true";
    if (show && !missing) {
      out += ", \"raw\": \"";
      appendHex(out, leaf.bytes, leaf.length, false);
      out += '"';
    }
    appendLeafJsonTail(out, leaf);
    out += '}';
  }
  if (keep(decoder, mark) && missing) decoder.sawMissing = true;
}

// One member of record `at`, whose record starts at recordOffset.
void writeMember(Decoder& decoder, const SdfMemberPlan& plan, uint64_t recordOffset, int nesting, int depth,
                 std::string_view lead) {
  const SdfMember& member = *plan.member;
  SdfPlace place;
  place.textHead = plan.textHead;
  place.jsonHead = plan.jsonHead;
  place.size = member.size;
  int64_t offset = static_cast<int64_t>(recordOffset) + member.offset;
  if (offset < 0 || member.size < 0) {
    writeLeaf(decoder, place, missingLeaf(), depth, lead);
    return;
  }
  place.offset = static_cast<uint64_t>(offset);
  switch (plan.shape) {
    case SdfMemberPlan::Shape::padding:
      writePadding(decoder, place, depth, lead);
      return;
    case SdfMemberPlan::Shape::bitField:
      place.bitField = true;
      place.bit = member.bit;
      place.bits = member.bits;
      place.droppedBits = member.droppedBits;
      writeBitField(decoder, plan, place, depth, lead);
      return;
    case SdfMemberPlan::Shape::array:
      writeArray(decoder, plan, place, nesting, depth, lead);
      return;
    case SdfMemberPlan::Shape::value:
      writeValue(decoder, plan, place, nesting, depth, lead);
      return;
  }
}

// The members of record `at` at offset: text lines at depth, or a JSON list
// whose members stand at depth.
void writeMembers(Decoder& decoder, std::size_t at, uint64_t offset, int nesting, int depth) {
  if (decoder.json) emit(decoder, "[");
  const SdfRecordPlan& plan = recordPlan(decoder.plans, at);
  std::string lead;
  bool first = true;
  for (const SdfMemberPlan& member : plan.members) {
    if (!countValue(decoder)) break;
    if (decoder.json) {
      lead.clear();
      appendMemberLead(lead, depth, first);
    }
    writeMember(decoder, member, offset, nesting, depth, lead);
    first = false;
  }
  if (decoder.json) emit(decoder, "]");
}

std::string bytesText(uint64_t count, const char* what) { return std::to_string(count) + " " + what; }

}  // namespace

void SdfDecodeOutput::write(std::string_view piece) {
  text.append(piece);
  flushWhenFull();
}

void SdfDecodeOutput::flushWhenFull() {
  if (stream != nullptr && text.size() >= kOutputChunk) flush();
}

SdfDecodePlans::SdfDecodePlans(const SdfFile& decodedFile, bool decodeJson, bool decodeShowPadding)
    : file(decodedFile), json(decodeJson), showPadding(decodeShowPadding), records(decodedFile.structs.size()) {}

SdfDecodePlans::~SdfDecodePlans() = default;

void SdfDecodeOutput::flush() {
  if (stream == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  text.clear();
}

bool decodeRecord(SdfDecodePlans& plans, std::size_t at, uint64_t offset, const SdfDataView& data,
                  SdfDecodeBudget& budget, SdfDecodeOutput& out) {
  Decoder decoder{plans, data, plans.json, budget, out};
  const SdfStruct& record = plans.file.structs[at];
  const SdfRecordPlan& plan = recordPlan(plans, at);
  if (plans.json) {
    emit(decoder, "{\"struct\": " + plan.jsonName + ", \"offset\": " + std::to_string(offset) + ", \"size\": " +
                      std::to_string(record.size) + (record.isUnion ? ", \"union\": true" : "") + ", \"members\": ");
  } else {
    emit(decoder, plan.kind + " offset " + offsetText(offset) + " size " + std::to_string(record.size) + "\n");
  }
  writeMembers(decoder, at, offset, 1, 1);
  if (plans.json) emit(decoder, "}");
  return !decoder.sawMissing && bytesAt(data, offset, record.size) != nullptr;
}

bool decodeRecord(const SdfFile& file, std::size_t at, uint64_t offset, const SdfDataView& data, bool json,
                  SdfDecodeBudget& budget, SdfDecodeOutput& out) {
  SdfDecodePlans plans(file, json);
  return decodeRecord(plans, at, offset, data, budget, out);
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
  SdfDecodePlans plans(file, request.json, request.showPadding);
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
    bool complete = decodeRecord(plans, request.record, data.base, data, budget, out);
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
