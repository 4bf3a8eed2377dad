/*
 * Recomputes a record's member offsets and size from C's declaration under vx's layout rules,
 * noting beside each member the latest rule that came into play. A nested record takes the same
 * path for its size, and results are kept by record index, so later requests reuse them.
 */
#include "check/layout_model.h"

#include <utility>

const Model& ModelBuilder::of(int index) {
  if (!models_[index]) models_[index] = build(layouts_.records[index]);
  return *models_[index];
}

// The size vx gives a field that is not a bit-field; rule names a documented difference that changed it.
int64_t ModelBuilder::sizeOf(const CField& field, std::string& rule) {
  int64_t element = field.elementSize;
  if (field.element == CElementKind::floating) {
    element = 8;
    if (field.elementCount > 0) rule = "float-8-bytes";
  } else if (field.element == CElementKind::record && field.record >= 0 && layouts_.records[field.record].size >= 0) {
    const Model& inner = of(field.record);
    if (inner.size != layouts_.records[field.record].size) rule = inner.rule;
    element = inner.size;
  }
  int64_t size = element * field.elementCount;
  if (field.typedefDimension && size != field.size) rule = "array-typedef";
  return size;
}

// The model's layout of one record, member by member as vx lays out a body.
Model ModelBuilder::build(const CRecord& record) {
  Model model;
  std::vector<Slot> slots = cSlots(record, layouts_);
  // An empty union comes out as 1 byte, an empty structure as 0.
  int64_t offset = 0, unionSize = 1, bitCount = 0, unitSize = 0;
  std::string rule;
  auto place = [&](int64_t size) {
    if (!record.isUnion)
      offset += size;
    else if (size > unionSize)
      unionSize = size;
  };
  // A unit takes its whole size however few bits are used: after 3 bits of a 4-byte unit, the next
  // member starts at byte 4.
  auto closeUnit = [&] {
    place(unitSize);
    bitCount = 0;
    rule = "partly-filled-unit";
  };
  for (std::size_t at = 0; at < record.fields.size(); ++at) {
    const CField& field = record.fields[at];
    Slot& slot = slots[at];
    if (field.bitField) {
      if (bitCount != 0 && field.size != unitSize) closeUnit();
      slot.place.offset = offset;
      slot.place.bit = record.isUnion ? 0 : offset * 8 + bitCount;
      bitCount += field.bitWidth;
      unitSize = field.size;
      // Widths 30 and 4 in a 4-byte unit make 34 bits, yet the offset advances by only 4 bytes.
      if (bitCount >= unitSize * 8) {
        if (bitCount > unitSize * 8) rule = "bits-past-unit";
        place(unitSize);
        bitCount = 0;
      }
    } else {
      if (bitCount != 0) closeUnit();
      slot.place.offset = offset;
      slot.place.size = sizeOf(field, rule);
      slot.place.bit = offset * 8;
      place(slot.place.size);
    }
    // Never cleared between members, since one early change also shifts those after it.
    slot.rule = rule;
  }
  if (bitCount != 0) closeUnit();
  model.size = record.isUnion ? unionSize : offset;
  model.rule = rule;
  model.slots = std::move(slots);
  return model;
}
