// The C checks of a definition file's layouts: how they spell the records and
// members, and the whole text they write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cchecks/cchecks.h"
#include "sdf/file.h"
#include "sdf/records.h"

namespace {

// How the C checks spell each structure record, and why some have no spelling.
TEST(SdfCChecksTest, SpellingOfTheRecords) {
  SdfFile file = derivedFileOf(
      {
          structure("_POINT", 8, {member("x", "LONG", 4, 0), member("y", "LONG", 4, 4)}),
          structure("_U", 4, {member("ul", "ULONG", 4, 0), member("aus", "USHORT", 4, 0)}),
          structure("_BITS", 2, {member("a : 5", "USHORT", 2, 0), member("b : 11", "USHORT", 2, 0)}),
          structure("_ONE", 4, {member("ul", "ULONG", 4, 0)}),
          structure("ANON", 4, {member("ul", "ULONG", 4, 0)}),
          structure("POINTCOPY", 8, {member("x", "LONG", 4, 0), member("y", "LONG", 4, 4)}),
          structure("u", 4, {member("b", "ULONG", 4, 0), member("c", "USHORT", 2, 0)}),
          structure("_IN", 4, {member("v", "USHORT", 2, 0), member("w", "USHORT", 2, 2)}),
          structure("_OUT", 12, {member("u", "u", 4, 0), member("_IN", "_IN", 4, 4), member("w", "ULONG", 4, 8)}),
          structure("{ ULONG x;", 4, {member("x", "ULONG", 4, 0)}),
          structure("__attribute__", 1, {member("c", "CHAR", 1, 0)}),
          structure("_A_NAME_OF_THIRTY_TWO_CHARACTERS", 1, {member("b", "CHAR", 1, 0)}),
          structure("_ALSO", 2, {member("s", "CHAR", 1, 0), member("t", "CHAR", 1, 1)}),
          structure("_SOLE", 4, {member("ulSole", "ULONG", 4, 0)}),
      },
      {type("LONG", 4), type("ULONG", 4), type("USHORT", 2), type("POINT", 8, "_POINT"), type("ANON", 4, "ANON"),
       type("u", 4, "u"), type("inner", 4, "_IN"), type("_ONE", 4, "", 1), type("_ALSO", 4, "ULONG"),
       type("SOLE", 4, "_SOLE")});
  struct Case {
    std::size_t at;
    const char* spelling;
    const char* reason;
  } cases[] = {
      {0, "struct _POINT", ""},        // a tag; its typedef POINT is not needed
      {1, "union _U", ""},             // two members, all at offset 0
      {2, "struct _BITS", ""},         // bit-fields sharing a unit are no union
      // one member: a structure or a union, spelled only by a typedef name (a pointer type is none)
      {3, "", "not surely a structure or a union: a record of one member (the header names it: sdfdump --c "
              "FILE.sdf HEADER)"},
      {4, "ANON", ""},                 // no tag: named by its declarator list
      // the copy written for a typedef of a known structure, or a structure with the same members
      {5, "", "not surely a tag or a typedef name: a typedef's copy or a structure of its own "
              "(the header names it: sdfdump --c FILE.sdf HEADER)"},
      {6, "", "a nested aggregate named by its declarator has no tag in C"},
      {7, "struct _IN", ""},           // a nested aggregate with a tag of its own
      {8, "struct _OUT", ""},
      {9, "", "its name is not a C name"},
      {10, "", "not surely a tag: a word of the compiler (the header names it: sdfdump --c FILE.sdf HEADER)"},
      {11, "", "not surely a tag: vx may have cut the name (the header names it: sdfdump --c FILE.sdf HEADER)"},
      {12, "struct _ALSO", ""},  // a type of the same name from another definition: the record is the tag
      {13, "SOLE", ""},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(cTypeOfRecord(file, c.at, reason), c.spelling) << file.structs[c.at].name;
    EXPECT_EQ(reason, c.reason) << file.structs[c.at].name;
  }
  std::string reason;
  const SdfStruct& outer = file.structs[8];
  EXPECT_EQ(cNameOfMember(file, 8, outer.members[0], reason), "u");
  EXPECT_EQ(cNameOfMember(file, 8, outer.members[1], reason), "");
  EXPECT_EQ(reason, "a nested aggregate, named in C by a declarator the file does not keep");
}

TEST(SdfCChecksTest, MembersThatCCannotName) {
  SdfFile file = derivedFileOf({structure("_IN", 4, {member("v", "ULONG", 4, 0)})}, {});
  struct Case {
    SdfMember member;
    const char* name;
    const char* reason;
  } cases[] = {
      {member("fsAttr : 3", "USHORT", 2, 0), "", "a bit-field"},
      {member("fA : 1, fB : 15", "USHORT", 2, 0), "", "a bit-field"},
      {member("ulA, ulB", "ULONG", 4, 0), "", "joined declarators"},
      {member("aIn[4]", "aIn[4]", 4, 0), "", "a dimension kept in its type name"},
      {member("x)", "ULONG", 4, 0), "", "not a C name"},
      {member("2x", "ULONG", 4, 0), "", "not a C name"},
      {member("", "ULONG", 4, 0), "", "not a C name"},
      {member("ulLast \t", "ULONG", 4, 0), "ulLast", ""},
      {member("apsz", "char", 12, 0, 1), "apsz", ""},
      {member("_IN", "_IN", 4, 0), "", "a nested aggregate, named in C by a declarator the file does not keep"},
      {member("_OTHER", "_OTHER", 4, 0), "_OTHER", ""},  // no earlier record of that name: an ordinary member
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(cNameOfMember(file, 1, c.member, reason), c.name) << c.member.name;
    EXPECT_EQ(reason, c.reason) << c.member.name;
  }
}

TEST(SdfCChecksTest, WholeTextWithChecksAndCommentsLeftOut) {
  SdfFile file = fileOf({structure("_FDATE", 2, {member("day : 5", "USHORT", 2, 0), member("n */ x : 3", "USHORT", 2, 0)}),
                         structure("_FILE", 6, {member("fdate", "FDATE", 2, 0), member("cb", "ULONG", 4, 2)}),
                         structure("{\x01", 1, {member("c", "CHAR", 1, 0)})},
                        {type("FDATE", 2, "_FDATE")});
  EXPECT_EQ(formatCChecks(file),
            "/* Layout checks: compile after the header that declares these structures,\n"
            "   with #pragma pack(1) in force for it. */\n"
            "#ifndef offsetof\n"
            "#define offsetof(type, member) __builtin_offsetof(type, member)\n"
            "#endif\n"
            "\n"
            "/* struct _FDATE */\n"
            "_Static_assert(sizeof(struct _FDATE) == 2, \"sizeof(struct _FDATE) == 2\");\n"
            "/* _FDATE.day : 5 left out: a bit-field */\n"
            "/* _FDATE.n * / x : 3 left out: a bit-field */\n"
            "\n"
            "/* struct _FILE */\n"
            "_Static_assert(sizeof(struct _FILE) == 6, \"sizeof(struct _FILE) == 6\");\n"
            "_Static_assert(offsetof(struct _FILE, fdate) == 0, \"offsetof(struct _FILE, fdate) == 0\");\n"
            "_Static_assert(offsetof(struct _FILE, cb) == 2, \"offsetof(struct _FILE, cb) == 2\");\n"
            "\n"
            "/* {?: no checks: its name is not a C name */\n");
}

}  // namespace
