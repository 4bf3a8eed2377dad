// The C reader's names and layouts that the listing and the check both stand
// on: anonymous members, long names cut as vx stores them, made names of
// anonymous records, bit-fields in the platform's units, flexible arrays.
#include "c/c_layout.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
