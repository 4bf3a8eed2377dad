// Inside the check (included only by tools/check/; the room offers check.h).
// The layout model of vx applied to C's declaration of a record: packed
// members, float of 8 bytes, an array typedef of one element's size, bit-fields
// in units of their type that drop the bits past a unit and take a partly
// filled unit whole. Each slot carries the last documented difference that the
// model applied up to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "c/layout.h"
#include "check/slots.h"

// The model's layout of one record.
struct Model {
  std::vector<Slot> slots;
  int64_t size = 0;
  std::string rule;  // the last documented difference applied in the record
};

// The model's layout of a record, memoised by record index.
class ModelBuilder {
 public:
  explicit ModelBuilder(const CLayouts& layouts) : layouts_(layouts), models_(layouts.records.size()) {}

  // The model's layout of record index.
  const Model& of(int index);

 private:
  // The size vx gives a field that is not a bit-field; rule names a documented difference that changed it.
  int64_t sizeOf(const CField& field, std::string& rule);
  // The model's layout of one record.
  Model build(const CRecord& record);

  const CLayouts& layouts_;
  std::vector<std::optional<Model>> models_;
};
