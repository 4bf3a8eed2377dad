// The decoder on records that vx does not write but a damaged file can hold,
// on the bounds of one record, and on the values whose form the end-to-end
// test does not reach.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "sdf/file.h"
#include "sdf/records.h"

namespace {

// One record decoded at offset 0 of bytes: its text or JSON, and whether it was whole.
struct Decoded {
  std::string text;
  bool complete = false;
};

Decoded decode(const SdfFile& file, const std::vector<unsigned char>& bytes, bool json, SdfDecodeBudget& budget) {
  SdfDataView view{bytes.data(), bytes.size(), 0};
  SdfDecodeOutput out;
  Decoded decoded;
  decoded.complete = decodeRecord(file, 0, 0, view, json, budget, out);
  decoded.text = out.text;
  return decoded;
}

nlohmann::json decodeJson(const SdfFile& file, const std::vector<unsigned char>& bytes, SdfDecodeBudget& budget) {
  return nlohmann::json::parse(decode(file, bytes, true, budget).text);
}

TEST(SdfDecodeTest, RecordThatContainsItselfStopsAtTheDepthLimit) {
  SdfFile file = derivedFileOf({structure("_SELF", 4, {member("self", "_SELF", 4, 0)})});
  SdfDecodeBudget budget;
  nlohmann::json node = decodeJson(file, {1, 2, 3, 4}, budget)["members"][0];
  int depth = 1;
  while (node["value"].is_object()) {
    node = node["value"]["members"][0];
    ++depth;
  }
  EXPECT_EQ(depth, kDecodeDepthLimit);
  EXPECT_EQ(node["depthLimit"], true);
  EXPECT_EQ(node["raw"], "01020304");
  EXPECT_EQ(budget.reached, SdfDecodeBudget::Reached::none);
}

// Records that hold each other many times over, each member over the same
// bytes: cut at the values bound, or at the bytes bound when the members are
// wide, and the JSON still whole.
TEST(SdfDecodeTest, RecordsThatNestEachOtherManyTimesOverStopAtABound) {
  struct Case {
    int32_t size;
    std::size_t valueLimit;
    std::size_t byteLimit;
    SdfDecodeBudget::Reached reached;
  };
  for (const Case& c : {Case{1, 5000, 1 << 30, SdfDecodeBudget::Reached::values},
                        Case{600, 1 << 30, 100000, SdfDecodeBudget::Reached::bytes}}) {
    SdfFile file = derivedFileOf({structure("_WIDE", c.size, {member("a", "_WIDE", c.size, 0), member("b", "_WIDE", c.size, 0),
                                                             member("c", "_WIDE", c.size, 0)})});
    std::vector<unsigned char> bytes(static_cast<std::size_t>(c.size), 7);
    for (bool json : {false, true}) {
      SdfDecodeBudget budget;
      budget.valueLimit = c.valueLimit;
      budget.byteLimit = c.byteLimit;
      Decoded decoded = decode(file, bytes, json, budget);
      EXPECT_EQ(budget.reached, c.reached) << c.size;
      EXPECT_LE(budget.values, c.valueLimit);
      // Past the bound only the closing brackets of the open levels are written.
      EXPECT_LE(decoded.text.size(), std::min(c.byteLimit, std::size_t{1} << 24) + 4 * kDecodeDepthLimit);
      EXPECT_EQ(decoded.text.size(), budget.bytes);
      if (json) {
        EXPECT_TRUE(nlohmann::json::accept(decoded.text)) << decoded.text.substr(0, 200);
      }
    }
  }
}

// One member wider than the whole bytes bound is left out, not built.
TEST(SdfDecodeTest, MemberWiderThanTheBoundIsLeftOut) {
  SdfFile file = derivedFileOf({structure("_BLOB", 5000, {member("blob", "BLOB", 5000, 0)})}, {type("BLOB", 5000)});
  SdfDecodeBudget budget;
  budget.byteLimit = 4000;
  nlohmann::json record = decodeJson(file, std::vector<unsigned char>(5000, 1), budget);
  EXPECT_EQ(budget.reached, SdfDecodeBudget::Reached::bytes);
  EXPECT_TRUE(record["members"].empty());
}

TEST(SdfDecodeTest, ValuesOfEveryOtherForm) {
  SdfFile file = derivedFileOf({structure("_V", 30,
                                {member("s : 3", "SHORT", 2, 0), member("u : 3", "SHORT2", 2, 0),
                                 member("big", "ULONG", 8, 2), member("nan", "double", 8, 10),
                                 member("handle", "HANDLE", 2, 18), member("pv", "PVOID", 4, 20),
                                 member("wide", "LONG", 6, 24)})},
                        {type("HANDLE", 2)});
  std::vector<unsigned char> bytes(30, 0xff);
  bytes[0] = 0x05;  // s : 3 = 0b101, signed: -3
  bytes[1] = 0x00;
  double nan = __builtin_nan("");
  std::memcpy(&bytes[10], &nan, sizeof nan);
  bytes[18] = 0x34;
  bytes[19] = 0x12;
  SdfDecodeBudget budget;
  std::string json = decode(file, bytes, true, budget).text;
  EXPECT_NE(json.find("{\"name\": \"s\", \"type\": \"SHORT\", \"offset\": 0, \"size\": 2, \"value\": -3, \"bit\": 0, "
                      "\"bits\": 3}"),
            std::string::npos)
      << json;
  // SHORT2 is in no table: a name that resolves to nothing reads as unsigned.
  EXPECT_NE(json.find("\"name\": \"u\", \"type\": \"SHORT2\", \"offset\": 0, \"size\": 2, \"value\": 0,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"value\": null, \"raw\": \"ffffffffffffffff\"}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"nan\", \"type\": \"double\", \"offset\": 10, \"size\": 8, \"value\": null}"),
            std::string::npos)
      << json;
  std::string text = decode(file, bytes, false, budget).text;
  EXPECT_NE(text.find("name \"handle\" type \"HANDLE\" 4660 (0x1234)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name \"pv\" type \"PVOID\" pointer 0xffffffff\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name \"nan\" type \"double\" nan\n"), std::string::npos) << text;
  EXPECT_NE(text.find("name \"wide\" type \"LONG\" raw ff ff ff ff ff ff\n"), std::string::npos) << text;
}

// The 64-bit integer and single spellings end a chain of base names; the
// unsigned built-ins stay unsigned through one.
TEST(SdfDecodeTest, TypesByTheEndOfTheirBaseChain) {
  struct Case {
    const char* base;
    int32_t size;
    const char* value;
  };
  const Case cases[] = {
      {"__vx_int64", 8, "-2"},          {"__vx_uint64", 8, "18446744073709551614"},
      {"__vx_float32", 4, "-1.5"},      {"UINT", 4, "4294967294"},
      {"ULONG", 4, "4294967294"},       {"USHORT", 2, "65534"},
      {"UCHAR", 1, "254"},              {"unsigned", 4, "4294967294"},
      {"ulong_t", 4, "4294967294"},     {"ushort_t", 2, "65534"},
      {"uchar_t", 1, "254"},            {"LONG", 4, "-2"},
  };
  for (const Case& c : cases) {
    // MINE -> OURS -> base, as typedefs of typedefs leave them.
    SdfFile file = derivedFileOf({structure("_S", c.size, {member("v", "MINE", c.size, 0)})},
                                 {type("OURS", c.size, c.base), type("MINE", c.size, "OURS")});
    std::vector<unsigned char> bytes(static_cast<std::size_t>(c.size), 0xff);
    bytes[0] = 0xfe;
    if (std::string(c.base) == "__vx_float32") bytes = {0x00, 0x00, 0xc0, 0xbf};
    SdfDecodeBudget budget;
    nlohmann::json member = decodeJson(file, bytes, budget)["members"][0];
    EXPECT_EQ(member["value"].dump(), c.value) << c.base;
  }
}

// Under /16 a pointer typedef is 2 bytes: a member declared with a `*` to it is
// still one 4-byte pointer, an array of it whose size is no multiple of 4 is
// an array of 2-byte pointers.
TEST(SdfDecodeTest, PointerMemberIsNoArrayOfItsType) {
  SdfMember pointer = member("ppsz", "PSZ", 4, 0, 1);
  SdfMember pointers = member("appsz", "PSZ", 8, 4, 1);
  SdfMember three = member("apsz", "PSZ", 6, 12, 1);
  for (SdfMember* m : {&pointer, &pointers, &three}) m->pointerKind = 3;
  SdfFile file = derivedFileOf({structure("_P", 18, {pointer, pointers, three})}, {type("PSZ", 2, "CHAR", 1)});
  std::vector<unsigned char> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  SdfDecodeBudget budget;
  nlohmann::json members = decodeJson(file, bytes, budget)["members"];
  EXPECT_EQ(members[0]["value"], 0x04030201u);
  EXPECT_EQ(members[0]["pointer"], true);
  EXPECT_EQ(members[1]["value"], (nlohmann::json{0x08070605u, 0x0c0b0a09u}));
  EXPECT_EQ(members[2]["value"], (nlohmann::json{0x0e0du, 0x100fu, 0x1211u}));
}

TEST(SdfDecodeTest, MembersOutsideTheDataAreMissing) {
  SdfFile file = derivedFileOf({structure("_M", 8, {member("before", "ULONG", 4, -4), member("in", "USHORT", 2, 0),
                                          member("across", "ULONG", 4, 2), member("past", "UCHAR", 1, 100)})});
  SdfDecodeBudget budget;
  std::vector<unsigned char> bytes = {1, 0, 2, 0};
  SdfDataView view{bytes.data(), bytes.size(), 0};
  SdfDecodeOutput out;
  EXPECT_FALSE(decodeRecord(file, 0, 0, view, true, budget, out));
  nlohmann::json record = nlohmann::json::parse(out.text);
  std::vector<bool> missing;
  for (const nlohmann::json& node : record["members"]) missing.push_back(node.contains("missing"));
  EXPECT_EQ(missing, (std::vector<bool>{true, false, true, true}));
}

// A record of size 0 lies over the same bytes however many are asked for: it is decoded once.
TEST(SdfDecodeTest, RecordOfSizeZeroIsDecodedOnce) {
  SdfFile file = derivedFileOf({structure("_Z", 0, {member("e", "ENUM", 0, 0)})}, {type("ENUM", 0)});
  std::vector<unsigned char> bytes = {1, 2, 3};
  SdfDataView view{bytes.data(), bytes.size(), 0};
  SdfDecodeOutput out;
  std::vector<std::string> reports;
  SdfDecodeRequest request;
  request.count = 1000000000;
  SdfDecodeOutcome outcome =
      decodeRecords(file, request, memoryRecordSource(view), "data", out, [&](const std::string& text) { reports.push_back(text); });
  EXPECT_EQ(outcome.decoded, 1u);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(reports, (std::vector<std::string>{"\"_Z\" has size 0: its records all lie over the same bytes, decoded once"}));
}

// A padding member (a gap of the target's layout) is marked padding, without
// a value unless its bytes are asked for; as text and as JSON.
TEST(SdfDecodeTest, PaddingIsMarkedWithoutAValueUnlessAsked) {
  SdfFile file = derivedFileOf({structure("_P", 8, {member("c", "CHAR", 1, 0), member("__vx_pad1", "UCHAR", 3, 1),
                                                    member("l", "LONG", 4, 4)})});
  std::vector<unsigned char> bytes = {0x41, 0xaa, 0xbb, 0xcc, 1, 0, 0, 0};
  struct Case {
    bool json;
    bool showPadding;
    const char* line;
  } cases[] = {
      {false, false, "  offset 1 (0x1) name \"__vx_pad1\" type \"UCHAR\" padding\n"},
      {false, true, "  offset 1 (0x1) name \"__vx_pad1\" type \"UCHAR\" padding aa bb cc\n"},
      {true, false, "{\"name\": \"__vx_pad1\", \"type\": \"UCHAR\", \"offset\": 1, \"size\": 3, \"padding\": true}"},
      {true, true,
       "{\"name\": \"__vx_pad1\", \"type\": \"UCHAR\", \"offset\": 1, \"size\": 3, \"padding\": true, "
       "\"raw\": \"aabbcc\"}"},
  };
  for (const Case& c : cases) {
    SdfDecodePlans plans(file, c.json, c.showPadding);
    SdfDataView view{bytes.data(), bytes.size(), 0};
    SdfDecodeBudget budget;
    SdfDecodeOutput out;
    EXPECT_TRUE(decodeRecord(plans, 0, 0, view, budget, out));
    EXPECT_NE(out.text.find(c.line), std::string::npos) << out.text;
    if (c.json) {
      EXPECT_TRUE(nlohmann::json::accept(out.text)) << out.text;
    }
  }
}

// A character array is a string only when it holds text (a byte array some
// text, a char array some or nothing but zeros); else its bytes, in hex (a
// GUID's Data4, a MAC address, the bytes of a long double).
TEST(SdfDecodeTest, CharacterArraysAreTextOnlyWhenTheyHoldText) {
  struct Case {
    const char* what;
    const char* type;
    std::vector<unsigned char> bytes;
    const char* shown;
  } cases[] = {
      {"a name", "CHAR", {'L', 'A', 'Y', 0, 0, 0, 0, 0}, "\"LAY\""},
      {"a name with old bytes after its NUL", "CHAR", {'A', 'B', 0, 'x', 0x91, 0, 0, 0}, "\"AB\""},
      {"an empty name", "CHAR", {0, 0, 0, 0, 0, 0, 0, 0}, "\"\""},
      {"bytes that are all zero", "UCHAR", {0, 0, 0, 0, 0, 0, 0, 0}, "bytes 00 00 00 00 00 00 00 00"},
      {"a name in bytes", "UCHAR", {'.', 't', 'e', 'x', 't', 0, 0, 0}, "\".text\""},
      {"a GUID's Data4", "UCHAR", {0x8b, 0x3c, 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "bytes 8b 3c 00 1a 2b 3c 4d 5e"},
      {"a MAC address and two more bytes", "UCHAR", {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0, 0}, "bytes 00 1a 2b 3c 4d 5e 00 00"},
      {"a long double 1.0 kept as chars", "char", {0, 0, 0, 0, 0, 0, 0, 0x80}, "bytes 00 00 00 00 00 00 00 80"},
      {"a control character before the NUL", "CHAR", {'A', 0x01, 'B', 0, 0, 0, 0, 0}, "bytes 41 01 42 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SdfFile file = derivedFileOf({structure("_A", 8, {member("a", c.type, 8, 0)})});
    SdfDecodeBudget budget;
    std::string text = decode(file, c.bytes, false, budget).text;
    EXPECT_NE(text.find(std::string(" type \"") + c.type + "\" " + c.shown + "\n"), std::string::npos) << c.what << "\n" << text;
    nlohmann::json member = decodeJson(file, c.bytes, budget)["members"][0];
    bool bytes = std::string(c.shown).rfind("bytes", 0) == 0;
    EXPECT_EQ(member.value("bytes", false), bytes) << c.what;
    if (bytes) {
      EXPECT_EQ(member["value"], nlohmann::json(c.bytes)) << c.what;
    }
  }
}

// A bit-field whose type resolves to a signed type is sign-extended, whatever
// the width of its unit and however its type is reached; one of an unsigned
// type is not. The listing writes a signed bit-field with a signed word of its
// unit's size (char, short, long, __vx_int64) or the header's own typedef of it.
TEST(SdfDecodeTest, SignedBitFieldsAreSignExtended) {
  struct Case {
    const char* type;
    int32_t size;
    const char* value;
  } cases[] = {
      {"char", 1, "-3"},   {"short", 2, "-3"},  {"long", 4, "-3"},     {"int", 4, "-3"},
      {"__vx_int64", 8, "-3"}, {"INT32", 4, "-3"}, {"LONGLONG", 8, "-3"}, {"UCHAR", 1, "13"},
      {"USHORT", 2, "13"}, {"ULONG", 4, "13"},  {"__vx_uint64", 8, "13"}, {"UINT32", 4, "13"},
  };
  for (const Case& c : cases) {
    SdfFile file = derivedFileOf(
        {structure("_B", c.size, {member("e : 4", c.type, c.size, 0), member("f : 4", c.type, c.size, 0)})},
        {type("INT32", 4, "long"), type("UINT32", 4, "ULONG"), type("LONGLONG", 8, "__vx_int64")});
    std::vector<unsigned char> bytes(static_cast<std::size_t>(c.size), 0);
    bytes[0] = 0x7d;  // e = 0b1101 (-3 signed), f = 0b0111 (7)
    SdfDecodeBudget budget;
    nlohmann::json members = decodeJson(file, bytes, budget)["members"];
    EXPECT_EQ(members[0]["value"].dump(), c.value) << c.type;
    EXPECT_EQ(members[1]["value"].dump(), "7") << c.type;
    EXPECT_EQ(file.structs[0].members[0].form.kind, std::string(c.value) == "-3" ? SdfValueForm::Kind::signedInteger
                                                                                  : SdfValueForm::Kind::unsignedInteger)
        << c.type;
  }
}

// The listing's reserved spellings are shown by the C type they stand for.
TEST(SdfDecodeTest, ReservedSpellingsAreShownAsTheirCTypes) {
  SdfFile file = derivedFileOf({structure("_S", 20, {member("ll", "__vx_int64", 8, 0), member("ull", "__vx_uint64", 8, 8),
                                                     member("f", "__vx_float32", 4, 16)})});
  std::vector<unsigned char> bytes(20, 0);
  SdfDecodeBudget budget;
  std::string text = decode(file, bytes, false, budget).text;
  for (const char* line : {"name \"ll\" type \"long long\" 0 (0x0)\n", "name \"ull\" type \"unsigned long long\" 0 (0x0)\n",
                           "name \"f\" type \"float\" 0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

}  // namespace
