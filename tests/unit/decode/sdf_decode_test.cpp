// The decoder on records that vx does not write but a damaged file can hold,
// and on the values whose form the end-to-end test does not reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decode/sdf_decode.h"
#include "sdf/sdf_file.h"
#include "sdf/sdf_records.h"

namespace {

// The view only points at bytes, so the vector must outlive the call. The budget goes in by
// reference, so a test can set its limit beforehand and read used and reached afterwards.
SdfDecodedRecord decode(const SdfFile& file, const std::vector<unsigned char>& bytes, SdfDecodeBudget& budget) {
  SdfDataView view{bytes.data(), bytes.size(), 0};
  return decodeRecord(file, 0, 0, view, budget);
}

TEST(SdfDecodeTest, RecordThatContainsItselfStopsAtTheDepthLimit) {
  // The one member has its own record's type, size and offset, so each level decodes the same four
  // bytes again and nothing in the data ends the descent.
  SdfFile file = derivedFileOf({structure("_SELF", 4, {member("self", "_SELF", 4, 0)})});
  std::vector<unsigned char> bytes = {1, 2, 3, 4};
  SdfDecodeBudget budget;
  SdfDecodedRecord out = decode(file, bytes, budget);
  const SdfDecoded* node = &out.members[0];
  // out.members[0] already counts as level 1. The loop follows first children until a node is no
  // longer a record, and that last node is included in depth.
  int depth = 1;
  while (node->form == SdfDecoded::Form::record) {
    node = &node->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, kDecodeDepthLimit);
  EXPECT_TRUE(node->depthLimit);
  // The node at the limit still carries its four bytes undecoded, so the cut loses no data.
  EXPECT_EQ(node->raw, bytes);
  EXPECT_FALSE(budget.reached);
}

TEST(SdfDecodeTest, RecordsThatNestEachOtherManyTimesOverStopAtTheBudget) {
  // Three members of the record's own type triple the nodes at each level: 3, 9, 27 and so on.
  // Eight full levels would come to 9840 nodes, so a depth limit alone does not keep the work
  // small.
  SdfFile file = derivedFileOf({structure("_WIDE", 1, {member("a", "_WIDE", 1, 0), member("b", "_WIDE", 1, 0),
                                             member("c", "_WIDE", 1, 0)})});
  SdfDecodeBudget budget;
  budget.limit = 5000;
  decode(file, {7}, budget);
  EXPECT_TRUE(budget.reached);
  // The count stops exactly at the limit and does not run past it.
  EXPECT_EQ(budget.used, 5000u);
}

TEST(SdfDecodeTest, ValuesOfEveryOtherForm) {
  SdfFile file = derivedFileOf({structure("_V", 30,
                                {member("s : 3", "SHORT", 2, 0), member("u : 3", "SHORT2", 2, 0),
                                 member("big", "ULONG", 8, 2), member("nan", "double", 8, 10),
                                 member("handle", "HANDLE", 2, 18), member("pv", "PVOID", 4, 20),
                                 member("wide", "LONG", 6, 24)})},
                        {[] {
                          SdfType type;
                          type.name = "HANDLE";
                          type.size = 2;
                          return type;
                        }()});
  // Bytes not set below stay 0xff, which gives the recognisable ffffffffffffffff of big and
  // 0xffffffff of pv.
  std::vector<unsigned char> bytes(30, 0xff);
  bytes[0] = 0x05;  // s : 3 = 0b101, signed: -3
  bytes[1] = 0x00;
  double nan = __builtin_nan("");
  // memcpy places the double at offset 10 without requiring that address to be aligned for a
  // double.
  std::memcpy(&bytes[10], &nan, sizeof nan);
  // Low byte first: 0x34, 0x12 reads as 0x1234, which is the 4660 in the text form.
  bytes[18] = 0x34;
  bytes[19] = 0x12;
  SdfDecodeBudget budget;
  SdfDecodedRecord out = decode(file, bytes, budget);
  EXPECT_EQ(out.members[0].integer, -3);
  // SHORT2 is in no table: a name that resolves to nothing reads as unsigned.
  EXPECT_EQ(out.members[1].integer, 0);
  // Zero looks the same signed or unsigned, so the flag is checked separately.
  EXPECT_FALSE(out.members[1].isSigned);
  EXPECT_EQ(out.members[2].form, SdfDecoded::Form::raw);
  EXPECT_EQ(out.members[4].integer, 0x1234);
  EXPECT_EQ(out.members[5].form, SdfDecoded::Form::pointer);
  EXPECT_EQ(out.members[6].form, SdfDecoded::Form::raw);
  std::string json = formatDecodedJson(out);
  // The width leaves the name: "s : 3" is written as name "s" with bit 0 and bits 3.
  EXPECT_NE(json.find("{\"name\": \"s\", \"type\": \"SHORT\", \"offset\": 0, \"size\": 2, \"value\": -3, \"bit\": 0, "
                      "\"bits\": 3}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"value\": null, \"raw\": \"ffffffffffffffff\"}"), std::string::npos) << json;
  // JSON has no number for a NaN, so the value is null here, while the text form below prints nan.
  EXPECT_NE(json.find("\"name\": \"nan\", \"type\": \"double\", \"offset\": 10, \"size\": 8, \"value\": null}"),
            std::string::npos)
      << json;
  std::string text = formatDecodedText(out);
  EXPECT_NE(text.find("name \"handle\" type \"HANDLE\" 4660 (0x1234)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name \"pv\" type \"PVOID\" pointer 0xffffffff\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name \"nan\" type \"double\" nan\n"), std::string::npos) << text;
}

TEST(SdfDecodeTest, MembersOutsideTheDataAreMissing) {
  // With four bytes of data, before starts in front of them, across covers bytes 2 to 5 and so is
  // only half there, and past starts far behind them. Only in, at bytes 0 and 1, can be read; a
  // partly covered member counts as missing too.
  SdfFile file = derivedFileOf({structure("_M", 8, {member("before", "ULONG", 4, -4), member("in", "USHORT", 2, 0),
                                          member("across", "ULONG", 4, 2), member("past", "UCHAR", 1, 100)})});
  SdfDecodeBudget budget;
  SdfDecodedRecord out = decode(file, {1, 0, 2, 0}, budget);
  std::vector<SdfDecoded::Form> forms;
  for (const SdfDecoded& node : out.members) forms.push_back(node.form);
  using Form = SdfDecoded::Form;
  EXPECT_EQ(forms, (std::vector<Form>{Form::missing, Form::integer, Form::missing, Form::missing}));
  EXPECT_FALSE(out.complete);
}

}  // namespace
