// What the listing's run keeps of its parse for vx-header's check: in the abi
// layout the same layouts the check's own parse of the header gives, record
// for record and field for field, with the errors of the includes it stood in
// for; and in either layout the files the parse read.
#include "listing/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

class ListingParseTest : public ScratchRunTest {
 protected:
  // Runs the listing on header with the arguments before it; its status.
  int list(const std::vector<std::string>& options, const std::string& header) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {header, "-o", "out.lst"});
    std::FILE* messages = std::tmpfile();
    int status = runListingCommand(args, messages, &kept);
    std::fclose(messages);
    return status;
  }

  ListingParse kept;
};

// A file's real path, for names of one file that the two parses spell apart.
std::string real(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::weakly_canonical(path, ignored).string();
}

// Expects the layouts of two parses of one header to be the same.
void expectSameLayouts(const CLayouts& listing, const CLayouts& check) {
  EXPECT_EQ(listing.mode, check.mode);
  EXPECT_EQ(listing.target, check.target);
  EXPECT_EQ(listing.pointerBytes, check.pointerBytes);
  EXPECT_EQ(listing.headerIsSystem, check.headerIsSystem);
  EXPECT_EQ(listing.tags, check.tags);
  EXPECT_EQ(listing.typedefs, check.typedefs);
  EXPECT_EQ(listing.vxNames, check.vxNames);
  EXPECT_EQ(listing.declaredTags, check.declaredTags);
  ASSERT_EQ(listing.records.size(), check.records.size());
  for (std::size_t at = 0; at < check.records.size(); ++at) {
    const CRecord& a = listing.records[at];
    const CRecord& b = check.records[at];
    SCOPED_TRACE("record " + std::to_string(at) + " " + b.tag + b.madeName);
    EXPECT_EQ(a.tag, b.tag);
    EXPECT_EQ(a.madeName, b.madeName);
    EXPECT_EQ(a.isUnion, b.isUnion);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.alignment, b.alignment);
    EXPECT_EQ(a.problem, b.problem);
    EXPECT_EQ(a.firstLine, b.firstLine);
    EXPECT_EQ(a.lastLine, b.lastLine);
    EXPECT_EQ(real(a.file), real(b.file));
    EXPECT_EQ(a.fileLine, b.fileLine);
    EXPECT_EQ(a.typedefNames, b.typedefNames);
    EXPECT_EQ(a.systemHeader, b.systemHeader);
    ASSERT_EQ(a.fields.size(), b.fields.size());
    for (std::size_t f = 0; f < b.fields.size(); ++f) {
      const CField& x = a.fields[f];
      const CField& y = b.fields[f];
      SCOPED_TRACE("field " + y.name);
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.anonymous, y.anonymous);
      EXPECT_EQ(x.padding, y.padding);
      EXPECT_EQ(x.placeLine, y.placeLine);
      EXPECT_EQ(x.bitField, y.bitField);
      EXPECT_EQ(x.bitOffset, y.bitOffset);
      EXPECT_EQ(x.bitWidth, y.bitWidth);
      EXPECT_EQ(x.size, y.size);
      EXPECT_EQ(x.firstLine, y.firstLine);
      EXPECT_EQ(x.lastLine, y.lastLine);
      EXPECT_EQ(x.element, y.element);
      EXPECT_EQ(x.elementCount, y.elementCount);
      EXPECT_EQ(x.elementSize, y.elementSize);
      EXPECT_EQ(x.record, y.record);
      EXPECT_EQ(x.typedefDimension, y.typedefDimension);
    }
  }
}

// A header of its own directory with one of its own included, holding what
// the walk tells apart: bit-fields, a union, anonymous members, a nested
// record, an array typedef, a long name, a record only declared.
const char kIncluded[] =
    "typedef unsigned long ULONG_T;\n"
    "typedef char NAME8[8];\n"
    "struct INNER { short s; char c; };\n";
const char kHeader[] =
    "#include \"sub/inner.h\"\n"
    "struct FORWARD;\n"
    "typedef struct _OUTER {\n"
    "    ULONG_T a : 3, b : 7;\n"
    "    union { int i; char c[6]; };\n"
    "    struct INNER inner[2];\n"
    "    struct { char d; double e; } nested;\n"
    "    NAME8 name;\n"
    "    struct FORWARD *next;\n"
    "} OUTER, *POUTER;\n"
    "struct A_NAME_LONGER_THAN_VX_KEEPS_IN_ITS_FILE { char x; };\n";

TEST_F(ListingParseTest, KeepsTheLayoutsTheChecksOwnParseGives) {
  std::filesystem::create_directories("dir/sub");
  writeFile("dir/sub/inner.h", kIncluded);
  writeFile("dir/outer.h", kHeader);
  for (const char* target : {"i686-linux-gnu", "i686-w64-mingw32"}) {
    SCOPED_TRACE(target);
    kept = {};
    ASSERT_EQ(list({"--target", target}, "dir/outer.h"), 0);
    ASSERT_TRUE(kept.made && kept.hasLayouts);
    CLayouts check;
    ASSERT_EQ(readCLayouts("dir/outer.h", {"-target", target}, check, LayoutMode::abi), "");
    expectSameLayouts(kept.layouts, check);
    EXPECT_TRUE(kept.layouts.errors.empty());
    EXPECT_TRUE(kept.layouts.declarations.empty()) << "cursors outlive the unit";
  }
}

TEST_F(ListingParseTest, KeepsTheErrorsOfTheIncludesItStoodInFor) {
  writeFile("missing.h", "#include \"gone.h\"\n#include <away/gone.h>\nstruct KEPT { int a; char b; };\n");
  ASSERT_EQ(list({}, "missing.h"), 0);
  CLayouts check;
  ASSERT_EQ(readCLayouts("missing.h", {}, check, LayoutMode::abi), "");
  EXPECT_EQ(kept.layouts.errors, check.errors);
  ASSERT_EQ(kept.layouts.errors.size(), 2u);
  EXPECT_EQ(kept.layouts.errors[0], "missing.h:1: 'gone.h' file not found");
  expectSameLayouts(kept.layouts, check);
}

TEST_F(ListingParseTest, KeepsTheFilesItReadAndNoLayoutsInThePackedLayout) {
  std::filesystem::create_directories("dir/sub");
  writeFile("dir/sub/inner.h", kIncluded);
  writeFile("dir/outer.h", kHeader);
  ASSERT_EQ(list({"--layout", "packed"}, "dir/outer.h"), 0);
  EXPECT_TRUE(kept.made);
  EXPECT_FALSE(kept.hasLayouts);
  EXPECT_TRUE(kept.layouts.records.empty());
  ASSERT_EQ(kept.files.size(), 1u);
  EXPECT_EQ(real(kept.files[0]), real("dir/sub/inner.h"));
}

TEST_F(ListingParseTest, KeepsNothingWithoutAListing) {
  EXPECT_EQ(list({}, "absent.h"), 1);
  EXPECT_FALSE(kept.made);
}

}  // namespace
