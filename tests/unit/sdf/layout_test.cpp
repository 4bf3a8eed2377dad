// The layout facts derived from a definition file's records: bit-field units,
// element counts, unions and the resolution of type names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdf/file.h"
#include "sdf/records.h"

namespace {

// The tests run small records through derivedFileOf, which fills in the layout facts, and compare
// bit positions, element counts and resolved names with values worked out by hand. These sizes are
// what the element counts divide by; PSZ is a pointer to CHAR, and POINT names the record _POINT
// as its base.
const std::vector<SdfType> kTypes = {type("CHAR", 1), type("USHORT", 2), type("ULONG", 4), type("char", 1),
                                     type("PSZ", 4, "CHAR", 1), type("POINT", 8, "_POINT")};

// Each row needs one entry in expected per member of record: the test loops over expected, so a
// member without an entry goes unchecked and a surplus entry would index past the members.
struct BitsCase {
  const char* what;
  SdfStruct record;
  // bit, bits and dropped bits of each member, in order; -1 for a member that is no bit-field
  std::vector<std::vector<int64_t>> expected;
  bool isUnion;
};

// In the second row a takes bits 0 to 19 of a 32-bit unit; b starts at 20, where 12 of its 20 bits
// fit and 8 are dropped; c starts again at bit 0. In the third row d has no numeric width, so it
// counts 0 bits at bit 2 and e gets bit 2 as well.
TEST(SdfLayoutTest, BitFieldUnitsAndUnions) {
  const std::vector<BitsCase> cases = {
      {"one 16-bit unit shared by three members",
       structure("_T", 2, {member("a : 5", "USHORT", 2, 0), member("b : 6", "USHORT", 2, 0), member("c : 5", "USHORT", 2, 0)}),
       {{0, 5, 0}, {5, 6, 0}, {11, 5, 0}},
       false},
      {"bits past the unit are dropped and the next bit-field of a union opens a new unit",
       structure("_U", 4, {member("a : 20", "ULONG", 4, 0), member("b : 20", "ULONG", 4, 0), member("c : 4", "ULONG", 4, 0)}),
       {{0, 20, 0}, {20, 12, 8}, {0, 4, 0}},
       true},
      {"another size, an unknown width and a plain member between them each start a unit",
       structure("_V", 4, {member("a : 3", "ULONG", 4, 0), member("b : 2", "USHORT", 2, 0), member("x", "ULONG", 4, 0),
                        member("c : 2", "USHORT", 2, 0), member("d : W", "USHORT", 2, 0), member("e : 1", "USHORT", 2, 0)}),
       {{0, 3, 0}, {0, 2, 0}, {-1}, {0, 2, 0}, {2, 0, 0}, {2, 1, 0}},
       true},
      {"the widths of one joined record add up; a record type with a ':' is no bit-field",
       structure("_J", 6, {member("a : 1, b : 15", "USHORT", 2, 0), member("pt : 3", "_P", 4, 2, 0, 4)}),
       {{0, 16, 0}, {-1}},
       false},
      {"a lone member at offset 0 makes no union",
       structure("_L", 4, {member("x", "ULONG", 4, 0)}),
       {{-1}},
       false},
  };
  for (const BitsCase& test : cases) {
    SdfFile file = derivedFileOf({test.record}, kTypes);
    const SdfStruct& out = file.structs[0];
    // Sharing an offset is not enough for a union: the first row's three members all lie at offset
    // 0 but in one unit. The second row is a union because c opens another unit at that same
    // offset.
    EXPECT_EQ(out.isUnion, test.isUnion) << test.what;
    for (std::size_t at = 0; at < test.expected.size(); ++at) {
      const SdfMember& m = out.members[at];
      const std::vector<int64_t>& want = test.expected[at];
      if (want[0] < 0) {
        EXPECT_FALSE(m.bitField) << test.what << ": " << m.name;
        continue;
      }
      EXPECT_TRUE(m.bitField) << test.what << ": " << m.name;
      // The extra parentheses keep the macro from splitting its argument at the commas inside the
      // braces.
      EXPECT_EQ((std::vector<int64_t>{m.bit, m.bits, m.droppedBits}), want) << test.what << ": " << m.name;
    }
  }
}

TEST(SdfLayoutTest, ElementCountsFromTypesAndRecords) {
  SdfFile file = derivedFileOf({structure("_POINT", 8, {member("x", "ULONG", 4, 0), member("y", "ULONG", 4, 4)}),
                          structure("_R", 0,
                                 {member("aul", "ULONG", 12, 0), member("sz", "CHAR", 8, 12),
                                  member("apsz", "char", 12, 20, 1), member("ppsz", "PSZ", 8, 32, 1),
                                  member("apt", "_POINT", 24, 40), member("pts", "POINT", 16, 64),
                                  member("ul", "ULONG", 4, 80), member("odd", "ULONG", 6, 84),
                                  member("unknown", "NOTHING", 8, 90)})},
                         kTypes);
  std::vector<int64_t> counts;
  for (const SdfMember& m : file.structs[1].members) counts.push_back(m.elements);
  // Size divided by element size: aul 12 / 4 = 3, sz 8 / 1 = 8. With a pointer depth the element
  // is a 4-byte pointer, so apsz gives 12 / 4 = 3 whatever the size of char. apt takes its 8 bytes
  // from the record _POINT, pts from the type POINT. A single element (ul), a size that does not
  // divide evenly (odd) and an unknown type all give 0.
  EXPECT_EQ(counts, (std::vector<int64_t>{3, 8, 3, 2, 3, 2, 0, 0, 0}));
}

TEST(SdfLayoutTest, TypeNamesResolveThroughBaseNames) {
  SdfFile file = derivedFileOf({structure("_IN", 4, {}), structure("_POINT", 8, {}), structure("_IN", 2, {}), structure("_OUT", 4, {})},
                         {type("WORD", 2, "USHORT2"), type("USHORT2", 2, "short"), type("POINT", 8, "_POINT"),
                          type("PSZ", 4, "CHAR", 1), type("LOOP", 4, "LOOP2"), type("LOOP2", 4, "LOOP"),
                          type("FN", 4)});
  using Kind = SdfResolvedType::Kind;
  // WORD leads to USHORT2 and on to short, which is no entry of the table and ends the chain as a
  // built-in type.
  SdfResolvedType word = resolveType(file, "WORD", 0);
  EXPECT_EQ(word.kind, Kind::builtin);
  EXPECT_EQ(word.builtin, "short");
  EXPECT_EQ(resolveType(file, "POINT", 0).record, 1u);
  EXPECT_EQ(resolveType(file, "PSZ", 0).kind, Kind::pointer);
  EXPECT_EQ(resolveType(file, "PVOID", 0).kind, Kind::pointer);
  // LOOP and LOOP2 name each other, so following base names has to stop on a cycle.
  EXPECT_EQ(resolveType(file, "LOOP", 0).kind, Kind::unknown);
  EXPECT_EQ(resolveType(file, "FN", 0).kind, Kind::unknown);
  // A nested record's name repeats in other records: the last one before the container is meant.
  EXPECT_EQ(resolveType(file, "_IN", 3).record, 2u);
  EXPECT_EQ(resolveType(file, "_IN", 2).record, 0u);
  // With no _IN before container 0 the first one is taken, not the later one at 2.
  EXPECT_EQ(resolveType(file, "_IN", 0).record, 0u);
}

TEST(SdfLayoutTest, BitFieldNamesWithoutTheirWidths) {
  EXPECT_EQ(bitFieldName("hours   : 5"), "hours");
  EXPECT_EQ(bitFieldName("fA : 1, fB : 15"), "fA, fB");
  // A width that is not a number stays in the name.
  EXPECT_EQ(bitFieldName("fX : WIDTH"), "fX : WIDTH");
  EXPECT_EQ(bitFieldName("f:3"), "f");
}

}  // namespace

namespace {

TEST(SdfLayoutTest, PartsOfABitFieldThatJoinsDeclarators) {
  SdfFile file = derivedFileOf({structure("_P", 4, {member("x : 4", "USHORT", 2, 0), member("a : 3, b : W, c : 12", "USHORT", 2, 0)})},
                         kTypes);
  std::vector<std::vector<int64_t>> bits;
  std::vector<std::string> names;
  // bitFieldParts sees the member alone, not the x before it, so the start at bit 4 must come from
  // the facts derivedFileOf stored in the member. From there a takes bits 4 to 6, and c, at 7,
  // keeps 16 - 7 = 9 of its 12 bits.
  for (const SdfBitPart& part : bitFieldParts(file.structs[0].members[1])) {
    names.push_back(part.name);
    bits.push_back({part.bit, part.bits, part.droppedBits});
  }
  // b has no width; c reaches 3 bits past the 16-bit unit.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(bits, (std::vector<std::vector<int64_t>>{{4, 3, 0}, {7, 0, 0}, {7, 9, 3}}));
  // A member with a single declarator yields no parts; its own bit and bits describe it.
  EXPECT_TRUE(bitFieldParts(file.structs[0].members[0]).empty());
}

}  // namespace
