// vx-header's names as users know them: the values of --structs, a typedef
// name resolved to its structure, the nearest names of an unknown one, and
// the records of a listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "header/header.h"
#include "sdf/file.h"

namespace {

TEST(VxHeaderStructs, NamesRunWhileTheyAreCNamesSoThatHeaderMayFollow) {
  // The list ends at the first argument that is not a C name: "windows.h" has a dot, "sub/in" a
  // slash, and "-" is a header by itself. Commas separate names, and the empty piece in "A,,B" is
  // dropped. With "--structs=A,B" the value is complete, so "in" is the header although it would
  // pass as a name.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> structs;
    std::string header;
  } cases[] = {
      {{"--structs", "WSADATA", "windows.h", "-o", "w.sdf"}, {"WSADATA"}, "windows.h"},
      {{"--structs", "A,B", "in.h", "-o", "w.sdf"}, {"A", "B"}, "in.h"},
      {{"--structs", "A,,B", "C", "-", "-o", "w.sdf"}, {"A", "B", "C"}, "-"},
      {{"--structs=A,B", "in", "-o", "w.sdf"}, {"A", "B"}, "in"},
      {{"in.h", "--structs", "_A;the first", "_B", "-o", "w.sdf"}, {"_A;the first", "_B"}, "in.h"},
      {{"--structs", "A", "sub/in", "-o", "w.sdf"}, {"A"}, "sub/in"},
  };
  for (const Case& c : cases) {
    HeaderOptions options;
    EXPECT_EQ(parseHeaderOptions(c.args, options), "") << c.args[1];
    EXPECT_EQ(options.structs, c.structs) << c.args[1];
    EXPECT_EQ(options.header, c.header) << c.args[1];
  }
}

// A file with the structures _WSA (typedef WSADATA, pointer LPWSADATA),
// MEMORY_BASIC_INFORMATION64 (typedef of _MEMORY_BASIC_INFORMATION64) and a
// nested body the listing names __anonymous1.
SdfFile namedFile() {
  SdfFile file;
  for (const char* name : {"_WSA", "_MEMORY_BASIC_INFORMATION64", "_MEMORY_BASIC_INFORMATION", "__anonymous1"}) {
    SdfStruct record;
    record.name = name;
    record.size = 4;
    file.structs.push_back(record);
  }
  // The second value is the structure behind the name, empty for a plain type; the fourth is 1 for
  // the pointer LPWSADATA and 0 for the others.
  file.types = {{"ULONG", "", 4, 0, {}},
                {"WSADATA", "_WSA", 4, 0, {}},
                {"LPWSADATA", "_WSA", 4, 1, {}},
                {"MEMORY_BASIC_INFORMATION64", "_MEMORY_BASIC_INFORMATION64", 4, 0, {}},
                {"MEMORY_BASIC_INFORMATION", "_MEMORY_BASIC_INFORMATION", 4, 0, {}}};
  // The counts repeat the sizes of the two vectors and are set before deriveLayoutFacts is given
  // the file.
  file.numStructs = static_cast<int32_t>(file.structs.size());
  file.numTypes = static_cast<int32_t>(file.types.size());
  deriveLayoutFacts(file);
  return file;
}

TEST(VxHeaderStructs, TypedefNamesGiveTheirRecordAndUnknownNamesTheNearest) {
  struct Case {
    const char* name;
    // Empty when the name leads to no structure; only then may nearest hold anything.
    const char* record;
    // Suggestions are the typedef names, not the tags: "wsadata" differs from WSADATA only in case
    // and gets that, not _WSA. Several are compared in this order, and a name too far from all of
    // them gets none.
    std::vector<std::string> nearest;
  } cases[] = {
      {"_WSA", "_WSA", {}},
      {"WSADATA", "_WSA", {}},
      {"MEMORY_BASIC_INFORMATION64", "_MEMORY_BASIC_INFORMATION64", {}},
      {"LPWSADATA", "", {"WSADATA"}},  // a pointer is no structure
      {"ULONG", "", {}},
      {"WSADATAX", "", {"WSADATA"}},
      {"wsadata", "", {"WSADATA"}},
      {"MEMORY_BASIC_INFO64", "", {"MEMORY_BASIC_INFORMATION", "MEMORY_BASIC_INFORMATION64"}},
      {"NOTHING_LIKE_IT", "", {}},
      {"anonymous1", "", {}},  // the names the listing makes up are no suggestion
  };
  SdfFile file = namedFile();
  for (const Case& c : cases) {
    StructureName name = resolveStructureName(file, c.name);
    EXPECT_EQ(name.record, c.record) << c.name;
    EXPECT_EQ(name.nearest, c.nearest) << c.name;
  }
}

TEST(VxHeaderStructs, RecordsOfAListingByTagOrClosingName) {
  // The numbers at the right are the listing's lines, counted from 1, which the spans below refer
  // to.
  std::string listing =
      "typedef double __vx_int64;\n"   // 1
      "typedef struct _A {\n"          // 2
      "    ULONG a;\n"                  // 3
      "    struct {\n"                  // 4
      "        ULONG b;\n"              // 5
      "    } inner;\n"                  // 6
      "} A, AA;\n"                      // 7
      "typedef struct {\n"             // 8
      "    ULONG q;\n"                  // 9
      "} ANON1, ANON;\n"               // 10
      "union _U {\n"                    // 11
      "    ULONG u;\n"                  // 12
      "};\n";                           // 13
  std::vector<RecordSpan> spans = recordSpans(listing);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].name, "_A");
  EXPECT_EQ(spans[0].first, 2);
  EXPECT_EQ(spans[0].last, 7);
  // Without a tag the last closing name counts, ANON and not ANON1. With one, as in _A, the tag
  // goes before A and AA.
  EXPECT_EQ(spans[1].name, "ANON");
  EXPECT_EQ(spans[1].first, 8);
  EXPECT_EQ(spans[1].last, 10);
  EXPECT_EQ(spans[2].name, "_U");
  EXPECT_EQ(spans[2].last, 13);
}

}  // namespace
