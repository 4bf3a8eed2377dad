// The C reader's names and layouts that the listing and the check both stand
// on: anonymous members, long names cut as vx stores them, made names of
// anonymous records, bit-fields in the platform's units, flexible arrays.
#include "c/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

class CReaderTest : public ScratchRunTest {
 protected:
  void read(const std::string& header) {
    writeFile("reader.h", header);
    ASSERT_EQ(readCLayouts("reader.h", {}, layouts), "");
    ASSERT_TRUE(layouts.errors.empty()) << layouts.errors.front();
  }

  const CRecord& tagged(const std::string& tag) { return layouts.records.at(layouts.tags.at(tag)); }

  CLayouts layouts;
};

TEST_F(CReaderTest, NamesAnonymousMembersInTheirRecord) {
  read("struct s { int a; union { int b; char c; }; struct { short d; }; struct { long e; } pts[2]; };\n");
  const CRecord& record = tagged("s");
  ASSERT_EQ(record.fields.size(), 4u);
  EXPECT_EQ(record.fields[1].name, "__anonymous1");
  EXPECT_TRUE(record.fields[1].anonymous);
  EXPECT_EQ(record.fields[2].name, "__anonymous2");
  EXPECT_EQ(record.fields[3].name, "pts");
  EXPECT_FALSE(record.fields[3].anonymous);
  // The record of pts has no tag and no typedef name: the listing writes it under a made name.
  const CRecord& element = layouts.records.at(record.fields[3].record);
  ASSERT_FALSE(element.madeName.empty());
  EXPECT_EQ(layouts.tags.at(element.madeName), record.fields[3].record);
}

TEST_F(CReaderTest, CutsLongNamesApartPastEveryNameThatFits) {
  const std::string fits = "NAME_OF_EXACTLY_THIRTY_TWO_CHARS";
  ASSERT_EQ(fits.size(), 32u);
  read("struct " + fits + " { int a; };\n"
       "struct " + fits + "_AND_MORE { int b; };\n"
       "typedef struct LONG_RECORD_NAME_THAT_GOES_ON_AND_ON_ONE { int c; } LONG_RECORD_ONE;\n"
       "typedef struct LONG_RECORD_NAME_THAT_GOES_ON_AND_ON_TWO { short d; } LONG_RECORD_TWO;\n");
  EXPECT_EQ(layouts.vxNames.at(fits + "_AND_MORE"), "NAME_OF_EXACTLY_THIRTY_TWO_CHA_2");
  EXPECT_EQ(layouts.vxNames.at("LONG_RECORD_NAME_THAT_GOES_ON_AND_ON_ONE"), "LONG_RECORD_NAME_THAT_GOES_ON_AN");
  EXPECT_EQ(layouts.vxNames.at("LONG_RECORD_NAME_THAT_GOES_ON_AND_ON_TWO"), "LONG_RECORD_NAME_THAT_GOES_ON__2");
  // Each is known under the name vx stores, as the record it names.
  EXPECT_EQ(tagged("NAME_OF_EXACTLY_THIRTY_TWO_CHA_2").fields.at(0).name, "b");
  EXPECT_EQ(tagged("LONG_RECORD_NAME_THAT_GOES_ON__2").fields.at(0).name, "d");
  EXPECT_EQ(tagged(fits).fields.at(0).name, "a");
}

// Each record holds the one before it twice by value: libclang's offset of a
// field checks the record with every record inside it, 2^40 of them here.
TEST_F(CReaderTest, TakesTheOffsetsOfRecordsInsideRecordsOnce) {
  std::string header = "struct R0 { char a; int b; };\n";
  for (int level = 1; level <= 40; ++level)
    header += "struct R" + std::to_string(level) + " { char c; struct R" + std::to_string(level - 1) + " left, right; };\n";
  read(header);
  const CRecord& record = tagged("R40");
  ASSERT_EQ(record.fields.size(), 3u);
  const CRecord& inner = tagged("R39");
  EXPECT_EQ(record.fields[1].bitOffset, 8);  // the header packs nothing: pack(1) of the reader
  EXPECT_EQ(record.fields[2].bitOffset, 8 + 8 * inner.size);
}

TEST_F(CReaderTest, LaysBitFieldsOutInThePlatformsUnits) {
  read("struct f { unsigned char a : 3; unsigned int b : 5; unsigned int c : 30; int : 2; int d : 1; char e; };\n");
  const CRecord& record = tagged("f");
  ASSERT_EQ(record.fields.size(), 6u);
  EXPECT_EQ(record.fields[0].bitOffset, 0);    // a unit of one byte
  EXPECT_EQ(record.fields[1].bitOffset, 8);    // another size: a unit of its own
  EXPECT_EQ(record.fields[2].bitOffset, 40);   // 5 + 30 bits do not fit in one int
  EXPECT_TRUE(record.fields[3].padding);       // an unnamed bit-field
  EXPECT_EQ(record.fields[4].bitOffset, 72);
  EXPECT_EQ(record.fields[5].bitOffset, 104);  // after the whole unit of d
  EXPECT_EQ(record.size, 14);
}

TEST_F(CReaderTest, AFlexibleArrayTakesNoBytes) {
  read("struct v { unsigned long n; unsigned char data[]; };\n");
  const CRecord& record = tagged("v");
  EXPECT_EQ(record.fields.at(1).size, 0);
  EXPECT_EQ(record.size, 4);
}

// The two layout modes on one header: what each lays out, and what the abi
// one tells of the target.
TEST_F(CReaderTest, ReadsTheHeaderAsItIsInTheAbiLayout) {
  writeFile("modes.h",
            "struct gaps { char c; int i; };\n"
            "#pragma pack(push, 2)\nstruct two { char c; int i; };\n#pragma pack(pop)\n"
            "struct wide { char c; } __attribute__((aligned(8)));\n"
            "struct bits { char c; int a : 3; };\n");
  struct Case {
    std::vector<std::string> options;
    LayoutMode mode;
    int64_t gaps, two, wide, bits, bitOffset;  // sizes, and the first bit of bits.a
    bool wideCheckable;
    std::string target;
  };
  const Case cases[] = {
      {{}, LayoutMode::packed, 5, 5, 8, 5, 8, false, "i686-unknown-linux-gnu"},
      {{}, LayoutMode::abi, 8, 6, 8, 4, 8, true, "i686-unknown-linux-gnu"},
      {{"-target", "i686-w64-mingw32"}, LayoutMode::abi, 8, 6, 8, 8, 32, true, "i686-w64-windows-gnu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(layoutModeName(c.mode)) + " " + c.target);
    ASSERT_EQ(readCLayouts("modes.h", c.options, layouts, c.mode), "");
    EXPECT_EQ(layouts.mode, c.mode);
    EXPECT_EQ(layouts.target, c.target);
    EXPECT_EQ(layouts.pointerBytes, 4);
    EXPECT_EQ(tagged("gaps").size, c.gaps);
    EXPECT_EQ(tagged("two").size, c.two);
    EXPECT_EQ(tagged("wide").size, c.wide);
    EXPECT_EQ(tagged("wide").problem.empty(), c.wideCheckable);
    EXPECT_EQ(tagged("bits").size, c.bits);
    EXPECT_EQ(tagged("bits").fields.at(1).bitOffset, c.bitOffset);
  }
}

TEST_F(CReaderTest, RefusesTheAbiLayoutOfATargetWithoutFourBytePointers) {
  writeFile("modes.h", "struct p { void *q; };\n");
  EXPECT_NE(readCLayouts("modes.h", {"-target", "x86_64-linux-gnu"}, layouts, LayoutMode::abi).find("pointers of 8 bytes"),
            std::string::npos);
  EXPECT_EQ(readCLayouts("modes.h", {"-target", "x86_64-linux-gnu"}, layouts, LayoutMode::packed), "");
}

TEST_F(CReaderTest, ReadsTheFilesOfIncludeOptionsAsTheHeaderIs) {
  writeFile("base.h", "typedef struct { short a; int b; } PAIR;\n");
  writeFile("uses.h", "struct user { char c; PAIR p; };\n");
  for (LayoutMode mode : {LayoutMode::packed, LayoutMode::abi}) {
    ASSERT_EQ(readCLayouts("uses.h", {"-include", "base.h"}, layouts, mode), "");
    ASSERT_TRUE(layouts.errors.empty()) << layouts.errors.front();
    const CRecord& user = tagged("user");
    EXPECT_TRUE(user.problem.empty()) << user.problem;
    EXPECT_EQ(user.size, mode == LayoutMode::packed ? 7 : 12);
  }
}

TEST_F(CReaderTest, NamesTheHeadersMacrosWhenAsked) {
  writeFile("macros.h", "struct port { int SetPort; };\n#define SetPort SetPortA\n");
  ASSERT_EQ(readCLayouts("macros.h", {}, layouts, LayoutMode::abi, true), "");
  EXPECT_EQ(layouts.macros.count("SetPort"), 1u);
  ASSERT_EQ(readCLayouts("macros.h", {}, layouts, LayoutMode::abi), "");
  EXPECT_TRUE(layouts.macros.empty());
}

}  // namespace
