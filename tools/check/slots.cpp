#include "check/slots.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// The text without blanks and tabs at its ends.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A declarator's name: the text before its first '[' or ':', trimmed.
std::string_view nameOfDeclarator(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != '[' && text[end] != ':') ++end;
  return trimmed(text.substr(0, end));
}

// A bit-field width as vx reads it; 0 when it is not a number (vx then adds nothing).
int64_t widthOf(std::string_view text) {
  std::string digits(trimmed(text));
  char* end = nullptr;
  long width = std::strtol(digits.c_str(), &end, 10);
  return end == digits.c_str() ? 0 : width;
}

// The width of a bit-field whose name vx cut to 32 characters before its width:
// C's bit-field of that name read the same text, so its width is the one vx
// counted. 0 when there is no such C bit-field.
int64_t widthOfCutName(const SdfMember& member, std::string_view name, const std::vector<Slot>* c) {
  if (c == nullptr || member.name.size() != kNameLimit) return 0;
  for (const Slot& slot : *c) {
    if (sameName(name, slot.name)) return slot.place.bitField ? slot.place.width : 0;
  }
  return 0;
}

// The bit-field unit vx is filling: it stays open until its bits reach the unit's size.
struct BitUnit {
  bool open = false;
  int64_t offset = 0;
  int64_t size = 0;
  int64_t bits = 0;
};

// Makes slot a bit-field of width: its first bit follows the bits before it in
// an open unit at the same offset and of the same size, else it opens a unit.
void placeBits(BitUnit& unit, Slot& slot, int64_t width, bool isUnion) {
  const MemberPlace& place = slot.place;
  if (!(unit.open && unit.offset == place.offset && unit.size == place.size)) unit.bits = 0;
  slot.place.bitField = true;
  slot.place.width = width;
  slot.place.bit = place.offset * 8 + (isUnion ? 0 : unit.bits);
  unit.bits += width;
  unit.open = unit.bits < place.size * 8;
  if (!unit.open) unit.bits = 0;
  unit.offset = place.offset;
  unit.size = place.size;
}

// One declarator of a member as a slot, placed where the member is.
Slot slotOf(const SdfStruct& record, const SdfMember& member, std::string_view declarator, bool anonymous) {
  Slot slot;
  slot.text = member.name;
  slot.member = static_cast<std::size_t>(&member - record.members.data());
  slot.holder = member.name == member.typeName && member.pointerDepth == 0;
  slot.anonymous = anonymous;
  slot.name = anonymous ? declarator : nameOfDeclarator(declarator);
  slot.place.present = true;
  slot.place.offset = member.offset;
  slot.place.size = member.size;
  return slot;
}

}  // namespace

std::vector<Slot> fileSlots(const SdfStruct& record, bool isUnion, const std::vector<Slot>* c) {
  std::vector<Slot> slots;
  slots.reserve(record.members.size());
  BitUnit unit;
  for (const SdfMember& member : record.members) {
    std::string_view text = trimmed(member.name);
    bool anonymous = !text.empty() && text.front() == '{';
    bool bitForm =
        !anonymous && text.find(':') != std::string_view::npos && member.typeName != "unsigned" && member.kind != 4;
    std::size_t start = 0;
    for (int piece = 0; start <= text.size(); ++piece) {
      std::size_t comma = anonymous ? std::string_view::npos : text.find(',', start);
      std::string_view declarator =
          text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
      Slot slot = slotOf(record, member, anonymous ? text : declarator, anonymous);
      std::size_t colon = declarator.find(':');
      bool lastPiece = start > text.size();
      int64_t cutWidth = lastPiece && member.typeName != "unsigned" ? widthOfCutName(member, slot.name, c) : 0;
      if ((bitForm && colon != std::string_view::npos) || cutWidth > 0) {
        int64_t width = colon != std::string_view::npos ? widthOf(declarator.substr(colon + 1)) : 0;
        placeBits(unit, slot, width != 0 ? width : cutWidth, isUnion);
      } else {
        unit.open = false;
        unit.bits = 0;
        slot.joined = piece > 0;
      }
      slot.padding = isFillerName(std::string(slot.name));
      slots.push_back(std::move(slot));
    }
  }
  return slots;
}

// C's fields as slots; the layouts give the tags of the records they hold.
std::vector<Slot> cSlots(const CRecord& record, const CLayouts& layouts) {
  std::vector<Slot> slots;
  slots.reserve(record.fields.size());
  for (const CField& field : record.fields) {
    Slot slot{};
    slot.padding = field.padding;
    slot.name = field.name;
    slot.anonymous = field.anonymous;
    if (field.element == CElementKind::record && field.record >= 0) slot.tag = layouts.records[field.record].tag;
    slot.place.present = true;
    slot.place.offset = field.bitOffset / 8;
    slot.place.size = field.size;
    slot.place.bitField = field.bitField;
    slot.place.bit = field.bitOffset;
    slot.place.width = field.bitWidth;
    slot.firstLine = field.firstLine;
    slot.lastLine = field.lastLine;
    slots.push_back(std::move(slot));
  }
  return slots;
}

// True when a name of the file is C's name, or C's name cut where vx cuts it.
bool sameName(std::string_view fileName, std::string_view cName) {
  if (fileName.size() == kNameLimit) return cName.compare(0, kNameLimit, fileName) == 0;
  return fileName == cName;
}

// True when a file slot and a reference slot name the same member.
bool sameMember(const Slot& file, const Slot& reference) {
  if (file.padding || reference.padding) return false;
  if (file.anonymous) return reference.anonymous;
  // A bit-field whose name the listing cut so that its width fits in the 32
  // characters vx keeps: the start of C's name.
  bool cutForWidth = file.place.bitField && file.text.size() >= kNameLimit && !file.name.empty() &&
                     reference.name.size() > file.name.size() && reference.name.compare(0, file.name.size(), file.name) == 0;
  return sameName(file.name, reference.name) || cutForWidth ||
         (file.holder && !reference.tag.empty() && sameName(file.name, reference.tag));
}

// True when two places agree: bytes for a plain member, bits for a bit-field.
bool samePlace(const MemberPlace& a, const MemberPlace& b, bool bitsOnly) {
  if (a.bitField != b.bitField || (a.size != b.size && !(bitsOnly && a.bitField))) return false;
  return a.bitField ? a.bit == b.bit && a.width == b.width : a.offset == b.offset;
}

// Walks the two member lists in order and returns where they first part.
PartAt firstPart(const std::vector<Slot>& file, int64_t fileSize, const std::vector<Slot>& reference,
                 int64_t referenceSize, bool bitsOnly) {
  std::size_t i = 0, j = 0;
  auto skipPadding = [&] {
    while (i < file.size() && file[i].padding) ++i;
    while (j < reference.size() && reference[j].padding) ++j;
  };
  for (skipPadding(); i < file.size() && j < reference.size(); skipPadding()) {
    if (sameMember(file[i], reference[j])) {
      if (file[i].joined) return {PartAt::joined, i, j};
      if (!samePlace(file[i].place, reference[j].place, bitsOnly)) return {PartAt::layout, i, j};
      ++i;
      ++j;
      continue;
    }
    for (std::size_t later = j + 1; later < reference.size(); ++later) {
      if (sameMember(file[i], reference[later])) return {PartAt::missingInFile, i, j};
    }
    return {PartAt::missingInC, i, j};
  }
  skipPadding();
  if (j < reference.size()) return {PartAt::missingInFile, i, j};
  if (i < file.size()) return {PartAt::missingInC, i, j};
  if (fileSize != referenceSize) return {PartAt::size, kEnd, kEnd};
  return {};
}

// True when part a lies before part b in the walk.
bool comesBefore(const PartAt& a, const PartAt& b) { return std::make_pair(a.j, a.i) < std::make_pair(b.j, b.i); }

std::vector<int> pairMembers(const std::vector<Slot>& file, const std::vector<Slot>& c, std::size_t memberCount) {
  std::vector<int> paired(memberCount, -1);
  std::vector<bool> done(memberCount, false);
  std::size_t cursor = 0;
  for (const Slot& slot : file) {
    if (slot.joined || slot.padding || done[slot.member]) continue;
    done[slot.member] = true;
    std::size_t k = cursor;
    while (k < c.size() && !sameMember(slot, c[k])) ++k;
    if (k == c.size()) continue;
    paired[slot.member] = static_cast<int>(k);
    cursor = k + 1;
  }
  return paired;
}
