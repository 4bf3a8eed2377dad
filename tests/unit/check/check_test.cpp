// The layout check against clang: it never finds a structure equal whose size
// or member places differ from C's, and it names vx's message for a dropped member.
#include "check/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "c/layout.h"
#include "check/report.h"
#include "sdf/file.h"
#include "sdf/records.h"
#include "test_support.h"

namespace {

// Every form of record the check resolves, plain members, bit-fields sharing
// units, a union (also of bit-fields), nested aggregates, and the model's documented differences.
const char kHeader[] =
    "typedef CHAR NAME8[8];\n"
    "typedef struct _POINT {\n"
    "   LONG x;\n"
    "   LONG y;\n"
    "} POINT;\n"
    "typedef struct {\n"
    "   USHORT day   : 5;\n"
    "   USHORT month : 4;\n"
    "   USHORT year  : 7;\n"
    "   ULONG fA : 1;\n"
    "   ULONG fB : 30;\n"
    "   ULONG fC : 1;\n"
    "   UCHAR bAfter;\n"
    "} FDATE;\n"
    "typedef union _VALUE {\n"
    "   ULONG  ul;\n"
    "   USHORT aus[2];\n"
    "   CHAR   *psz;\n"
    "} VALUE;\n"
    "typedef union _BITS {\n"
    "   USHORT fWhole : 16;\n"
    "   USHORT fLow   : 8;\n"
    "} BITS;\n"
    "typedef struct _POINT POINTCOPY;\n"
    "struct _NODE {\n"
    "   struct _NODE *pNext;\n"
    "   struct _INNER {\n"
    "      UCHAR b;\n"
    "      POINT pt;\n"
    "   } inner;\n"
    "   union {\n"
    "      ULONG ulFlags;\n"
    "      UCHAR abFlags[4];\n"
    "   } flags;\n"
    "   FDATE date;\n"
    "};\n"
    "typedef struct _MODEL {\n"
    "   float fValue;\n"
    "   ULONG fLow  : 20;\n"
    "   ULONG fHigh : 20;\n"
    "   USHORT fFlag : 3;\n"
    "   NAME8 szLabel;\n"
    "   ULONG ulLast;\n"
    "} MODEL;\n";

class SdfCheckTest : public ScratchRunTest {
 protected:
  // Compiles the header with vx and reads the file and clang's layouts.
  void compile(const std::string& header) {
    writeFile("check.h", header);
    ASSERT_EQ(runWith({"/f:check.h"}), 0);
    ASSERT_EQ(readSdf("check.sdf", file), "");
    ASSERT_EQ(readCLayouts("check.h", {}, layouts), "");
    ASSERT_TRUE(layouts.errors.empty()) << layouts.errors.front();
  }

  CheckResult resultOf(const SdfFile& changed, std::size_t record) {
    return checkLayouts(changed, layouts, {})[record].result;
  }

  SdfFile file;
  CLayouts layouts;
};

TEST_F(SdfCheckTest, NeverEqualWhenASizeOrAPlaceDiffers) {
  compile(kHeader);
  std::vector<StructCheck> checks = checkLayouts(file, layouts, {});
  ASSERT_EQ(checks.size(), 9u);
  for (std::size_t record = 0; record + 1 < checks.size(); ++record) {
    EXPECT_EQ(checks[record].result, CheckResult::equal) << checks[record].name;
  }
  EXPECT_EQ(checks.back().result, CheckResult::modelDifference);
  // Every record with one number moved, one at a time.
  std::vector<std::function<void(SdfStruct&, std::size_t)>> changes = {
      [](SdfStruct& record, std::size_t) { record.size += 1; },
      [](SdfStruct& record, std::size_t m) { record.members[m].offset += 1; },
      [](SdfStruct& record, std::size_t m) { record.members[m].offset -= 1; },
      [](SdfStruct& record, std::size_t m) { record.members[m].size += 1; },
  };
  int tried = 0;
  for (std::size_t record = 0; record < file.structs.size(); ++record) {
    for (std::size_t m = 0; m < file.structs[record].members.size(); ++m) {
      for (std::size_t change = 0; change < changes.size(); ++change) {
        SdfFile changed = file;
        changes[change](changed.structs[record], m);
        ++tried;
        EXPECT_EQ(resultOf(changed, record), CheckResult::differs)
            << file.structs[record].name << " member " << m << " change " << change;
      }
    }
  }
  EXPECT_GT(tried, 80);
}

TEST_F(SdfCheckTest, DroppedMemberNamesVxsMessageAboutIt) {
  compile(
      "struct _R {\n"
      "   ULONG ulKind;\n"
      "   signed char chDelta;\n"
      "   ULONG ulNext;\n"
      "};\n");
  // vx's line numbers may run ahead of the file's: the message that names the
  // member counts, not the one of another member on its line.
  std::vector<VxMessage> messages = {{3, "Unknown member on line 3: USHORT other"},
                                     {5, "Unknown member on line 5: signed char chDelta"}};
  std::vector<StructCheck> checks = checkLayouts(file, layouts, messages);
  ASSERT_EQ(checks.size(), 1u);
  ASSERT_EQ(checks[0].result, CheckResult::differs);
  ASSERT_EQ(checks[0].parts.size(), 1u);
  const LayoutPart& part = checks[0].parts[0];
  EXPECT_EQ(part.member, "chDelta");
  EXPECT_EQ(part.cause, "dropped-member");
  EXPECT_EQ(part.note, "Unknown member on line 5: signed char chDelta");
  EXPECT_FALSE(part.file.present);
  EXPECT_EQ(part.c.offset, 4);
  EXPECT_EQ(part.c.size, 1);
}

// The structures the file must hold are the ones of the header itself: one of
// a file it includes (which vx does not read) is no missing one, one vx wrote
// nothing for is, and so is an anonymous one its holder's record lacks.
TEST_F(SdfCheckTest, MissingAreTheHeadersOwnStructuresWithoutARecord) {
  writeFile("other.h", "struct _OTHER {\n   ULONG ulOther;\n};\n");
  compile("#include \"other.h\"\n"
          "struct P { LONG x; LONG y; };\n"
          "struct _MINE {\n   ULONG ulMine;\n   struct {\n      USHORT a;\n      USHORT b;\n   } inner;\n};\n");
  ASSERT_EQ(file.structs.size(), 2u);  // inner, _MINE
  file.structs.erase(file.structs.begin());
  std::vector<StructCheck> checks = checkLayouts(file, layouts, {});
  std::vector<std::string> missing;
  for (const StructCheck& check : checks) {
    if (check.result == CheckResult::missing) missing.push_back(check.name + " line " + std::to_string(check.line));
  }
  EXPECT_EQ(missing, (std::vector<std::string>{"P line 2", "inner line 5"}));
}

// The exit status of each mix of results, strict and lenient.
TEST(SdfCheckStatusTest, StatusOfEachMixOfResults) {
  using R = CheckResult;
  struct Case {
    std::vector<R> results;
    int strict;
    int lenient;
  } cases[] = {
      {{}, 0, 0},
      {{R::equal, R::modelDifference}, 0, 0},
      {{R::equal, R::differs}, 1, 1},
      {{R::equal, R::missing}, 1, 1},
      {{R::equal, R::notCheckable}, 1, 0},
      {{R::notCheckable, R::notCheckable}, 1, 1},  // nothing checked: not this header's file
  };
  for (const Case& c : cases) {
    std::vector<StructCheck> checks;
    for (R result : c.results) {
      checks.emplace_back();
      checks.back().result = result;
    }
    EXPECT_EQ(checkStatus(checks, false), c.strict) << checks.size();
    EXPECT_EQ(checkStatus(checks, true), c.lenient) << checks.size();
  }
}

// A damaged file may nest records far deeper than vx does: each record of a
// long chain holds the one before it. Resolving their names takes no stack
// that grows with the chain.
TEST(SdfCheckDepthTest, ChainOfNestedRecordsIsResolvedWithoutDeepRecursion) {
  std::vector<SdfStruct> chain;
  for (int level = 0; level < 100000; ++level) {
    std::string name = "r" + std::to_string(level);
    std::vector<SdfMember> members;
    if (level == 0) {
      members.push_back(member("ul", "ULONG", 4, 0));
    } else {
      std::string inner = "r" + std::to_string(level - 1);
      members.push_back(member(inner.c_str(), inner.c_str(), 4, 0, 0, 4));
    }
    chain.push_back(structure(name.c_str(), 4, std::move(members)));
  }
  std::vector<StructCheck> checks = checkLayouts(fileOf(std::move(chain)), CLayouts{}, {});
  ASSERT_EQ(checks.size(), 100000u);
  EXPECT_EQ(checks.back().result, CheckResult::notCheckable);
}

}  // namespace
