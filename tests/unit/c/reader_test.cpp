// The C reader's names and layouts that the listing and the check both stand
// on: anonymous members, long names cut as vx stores them, made names of
// anonymous records, bit-fields in the platform's units, flexible arrays.
#include "c/layout.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// The shapes of field and record that the reader takes through clang's C++
// interface once it agrees with the C one (after 64 plain fields and
// records), and those it leaves to the C interface (a type from a macro, a
// token split over two lines, a record made by a macro): each as the C
// interface reads it.
TEST_F(CReaderTest, ReadsEveryShapeOfFieldAsTheCInterfaceDoes) {
  std::string header;
  for (int at = 0; at < 70; ++at) header += "struct plain" + std::to_string(at) + " { int p; };\n";
  header +=
      "#define RECORD(name) struct name { int x; }\n"
      "RECORD(fromMacro);\n"
      "typedef int PAIR[2];\n"
      "typedef PAIR QUAD[2];\n"
      "typedef struct inner { short s; } INNER;\n"
      "#define FIELD(type, name) type name\n"
      "struct shapes {\n"
      "  QUAD q[3];\n"                 // 0: a typedef of an array of a typedef of an array
      "  INNER in[2];\n"               // 1: an array of a typedef of a record
      "  float f;\n"                   // 2
      "  struct { char c; };\n"        // 3: an anonymous member
      "  unsigned int bits : 5, : 3;\n"  // 4, 5: a bit-field and an unnamed one
      "  FIELD(long, fromMacro);\n"    // 6
      "  char spl\\\nit;\n"         // 7: a name split by a backslash and a line end
      "  char (*fn)(int);\n"           // 8
      "  unsigned char\n  wide[4];\n"  // 9: over two lines
      "  char rest[];\n"               // 10: a flexible array
      "};\n";
  read(header);
  const CRecord& shapes = tagged("shapes");
  const int first = shapes.firstLine;
  ASSERT_EQ(shapes.fields.size(), 11u);
  struct Expected {
    std::string name;
    int64_t size, elementCount, elementSize;
    CElementKind element;
    bool typedefDimension, anonymous, bitField, padding;
    int firstLine, lastLine;  // from the line of "struct shapes {"
  };
  const Expected expected[] = {
      {"q", 48, 3, 4, CElementKind::plain, true, false, false, false, 1, 1},
      {"in", 4, 2, 2, CElementKind::record, false, false, false, false, 2, 2},
      {"f", 4, 1, 4, CElementKind::floating, false, false, false, false, 3, 3},
      {"__anonymous1", 1, 1, 1, CElementKind::record, false, true, false, false, 4, 4},
      {"bits", 4, 1, 4, CElementKind::plain, false, false, true, false, 5, 5},
      {"", 4, 1, 4, CElementKind::plain, false, false, true, true, 5, 5},
      {"fromMacro", 4, 1, 4, CElementKind::plain, false, false, false, false, 6, 6},
      {"split", 1, 1, 1, CElementKind::plain, false, false, false, false, 7, 8},
      {"fn", 4, 1, 4, CElementKind::plain, false, false, false, false, 9, 9},
      {"wide", 4, 4, 1, CElementKind::plain, false, false, false, false, 10, 11},
      {"rest", 0, 1, 0, CElementKind::plain, false, false, false, false, 12, 12},
  };
  for (std::size_t at = 0; at < shapes.fields.size(); ++at) {
    const CField& field = shapes.fields[at];
    const Expected& want = expected[at];
    SCOPED_TRACE("field " + std::to_string(at) + " " + want.name);
    EXPECT_EQ(field.name, want.name);
    EXPECT_EQ(field.size, want.size);
    EXPECT_EQ(field.elementCount, want.elementCount);
    EXPECT_EQ(field.elementSize, want.elementSize);
    EXPECT_EQ(field.element, want.element);
    EXPECT_EQ(field.typedefDimension, want.typedefDimension);
    EXPECT_EQ(field.anonymous, want.anonymous);
    EXPECT_EQ(field.bitField, want.bitField);
    EXPECT_EQ(field.padding, want.padding);
    EXPECT_EQ(field.firstLine - first, want.firstLine);
    EXPECT_EQ(field.lastLine - first, want.lastLine);
  }
  EXPECT_EQ(shapes.fields[1].record, layouts.tags.at("inner"));
  EXPECT_EQ(shapes.fields[1].placeLine, static_cast<unsigned>(shapes.fields[1].firstLine));  // the field's one line
  EXPECT_EQ(std::filesystem::path(layouts.placeFiles.at(shapes.fields[1].placeFile)).filename(), "reader.h");
  EXPECT_EQ(shapes.fields[4].bitWidth, 5);
  EXPECT_EQ(shapes.fields[5].bitWidth, 3);
  EXPECT_EQ(shapes.lastLine - first, 13);
  EXPECT_EQ(shapes.fileLine, first);
  EXPECT_EQ(std::filesystem::path(shapes.file).filename(), "reader.h");
  const CRecord& made = tagged("fromMacro");
  EXPECT_EQ(made.firstLine, 72);
  EXPECT_EQ(made.lastLine, 72);
  EXPECT_EQ(made.fileLine, 72);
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
