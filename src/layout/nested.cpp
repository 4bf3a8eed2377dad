// Bit-fields and nested aggregates (stand-in: a bit-field is placed whole,
// keyword member lines fill no record).
#include "globals.h"
#include "layout/layout.h"

void takeBitFieldWidths(BodyState& state, int32_t size, const char* nameText) {
  (void)nameText;
  placeMember(state, size);
}

void readAggregateKeywordMember(BodyState& state, char* text) {
  (void)state;
  (void)text;
}
