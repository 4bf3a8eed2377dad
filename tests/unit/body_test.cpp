// The structure and union body parser on body texts given directly: the line
// loop, member forms, packed placement, the declarator list and the ends of
// the source.
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "layout/layout.h"
#include "output/output.h"
#include "sdf/file.h"
#include "test_support.h"

namespace {

struct Expected {
  const char* name;
  const char* typeName;
  int32_t size;
  int32_t offset;
};

class BodyTest : public testing::Test {
 protected:
  void SetUp() override { freshRun(); }
  void TearDown() override { resetGlobals(); }

  // Fresh tables and a scratch definition file holding its placeholder header.
  static void freshRun() {
    freshTables();
    openScratchOutput();
    beginDefinitionFile();
  }

  // Parses text, its lines numbered from 1, as a body whose opening line was
  // just consumed, in the slot at structCount named tag; keeps the slot and
  // the size and returns what was printed.
  std::string parse(std::string_view text, int isUnion = 0, const char* tag = "_S") {
    loadSourceText(text);
    lineNumber = 0;
    slot = structCount;
    StructEntry& entry = placeStructTag(tag);
    return captureStdout([&] { size = parseAggregateBody(entry, isUnion); });
  }

  StructEntry& entry() { return StructTable[slot]; }

  void expectMembers(const std::vector<Expected>& expected) {
    ASSERT_EQ(entry().memberCount, static_cast<int32_t>(expected.size()));
    for (std::size_t index = 0; index < expected.size(); ++index) {
      const MemberEntry& member = entry().members[index];
      EXPECT_STREQ(member.name, expected[index].name) << index;
      EXPECT_STREQ(member.typeName, expected[index].typeName) << index;
      EXPECT_EQ(member.size, expected[index].size) << index;
      EXPECT_EQ(member.offset, expected[index].offset) << index;
    }
  }

  // The type named name, or nullptr.
  static const TypeEntry* type(const char* name) {
    for (int index = 1; index < typeCount; ++index) {
      if (std::strcmp(TypeTable[index].name, name) == 0) return &TypeTable[index];
    }
    return nullptr;
  }

  int slot = 0;
  int32_t size = -1;
};

TEST_F(BodyTest, StructurePacksAndUnionOverlays) {
  const char* body = "ULONG a;\nUCHAR b;\nUSHORT c;\n};\n";
  EXPECT_EQ(parse(body), "");
  EXPECT_EQ(size, 7);
  expectMembers({{"a", "ULONG", 4, 0}, {"b", "UCHAR", 1, 4}, {"c", "USHORT", 2, 5}});
  EXPECT_EQ(structCount, slot + 1);  // written and accepted

  EXPECT_EQ(parse(body, 1, "_U"), "");
  EXPECT_EQ(size, 4);
  EXPECT_EQ(entry().size, 4);
  expectMembers({{"a", "ULONG", 4, 0}, {"b", "UCHAR", 1, 0}, {"c", "USHORT", 2, 0}});
}

// A member named by a type keeps that type's slot, through which the writer
// takes the kind kept with the type; members named otherwise keep none.
TEST_F(BodyTest, MembersNamedByATypeKeepItsSlot) {
  addType("POINT", 8, "_POINT", 0);
  EXPECT_EQ(parse("ULONG a;\nstruct POINT p;\nCHAR *q;\nunsigned u;\n};\n", 0, "_FIRST"), "");
  // A pointer member and the word "unsigned" alone name no type slot.
  std::vector<int> expected = {findType("ULONG"), findType("POINT"), 0, 0};
  ASSERT_NE(expected[0], 0);
  ASSERT_EQ(entry().memberCount, 4);
  // A member of a slot's type names it by that slot's own name; the others keep a copy of their text.
  std::vector<const char*> typeNames = {"ULONG", "POINT", "CHAR", "unsigned"};
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const MemberEntry& member = entry().members[index];
    EXPECT_EQ(member.typeSlot, expected[index]) << index;
    EXPECT_STREQ(member.typeName, typeNames[index]) << index;
    EXPECT_EQ(member.typeNameLength, std::strlen(typeNames[index])) << index;
    if (expected[index] != 0) {
      EXPECT_EQ(member.typeName, TypeTable[expected[index]].name) << index;
    }
  }
  EXPECT_EQ(parse("struct _FIRST f;\n};\n", 0, "_SECOND"), "");
  ASSERT_EQ(entry().memberCount, 1);
  EXPECT_EQ(entry().members[0].typeSlot, 0);
  // A structure's name may change later: the member keeps a copy of it.
  EXPECT_STREQ(entry().members[0].typeName, "_FIRST");
  EXPECT_NE(entry().members[0].typeName, StructTable[slot - 1].name);
}

TEST_F(BodyTest, UnionWithoutMembersHasSizeOneAndIsNotWritten) {
  EXPECT_EQ(parse("FOO x;\n} EMPTY;\n", 1), "Unknown member on line 1: FOO x\n");
  EXPECT_EQ(size, 1);
  EXPECT_EQ(entry().memberCount, 0);
  EXPECT_EQ(structCount, slot);
  ASSERT_NE(type("EMPTY"), nullptr);
  EXPECT_EQ(type("EMPTY")->size, 1);
}

TEST_F(BodyTest, LineLoopPassesOverHashAndEmptyLinesAndEndsAtAnyBrace) {
  std::string out = parse("#pragma pack(1)\n\n  #pragma pack(1)\nULONG a;\nULONG b; } x;\nULONG c;\n");
  EXPECT_EQ(out, "Unknown member on line 3: #pragma pack(1)\n");
  expectMembers({{"a", "ULONG", 4, 0}});
  EXPECT_STREQ(sourceCursor, "ULONG c;\n");
  ASSERT_NE(type("x"), nullptr);
  EXPECT_EQ(type("x")->size, 4);
  EXPECT_STREQ(type("x")->baseName, "_S");
}

TEST_F(BodyTest, CommaJoinsTheNextLineWithoutItsLeadingBlanks) {
  struct Case {
    const char* body;
    const char* name;
  } cases[] = {
      {"ULONG ulA,\n   ulB;\n};\n", "ulA,ulB"},
      {"ULONG ulA, ulB;\n};\n", "ulA, ulB"},
      {"ULONG a,  \n\tb,\n c;\n};\n", "a,b,c"},
      // Joined lines are not tested again: a '#' or '}' line is appended.
      {"ULONG a,\n#b;\n};\n", "a,#b"},
      {"ULONG a,\n} x;\n};\n", "a,} x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.body), "") << c.body;
    EXPECT_EQ(entry().memberCount, 1) << c.body;
    EXPECT_STREQ(entry().members[0].name, c.name) << c.body;
  }
  // The blanks at the cursor after a joined line are dropped too, so an
  // indented '#' line that follows is passed over without a message.
  EXPECT_EQ(parse("ULONG a,\nb;\n   #x\n};\n"), "");
}

TEST_F(BodyTest, JoinedLineStopsAtItsLimits) {
  // A first line of 298 characters ending in ',' is joined with at most 3
  // more; a comma at index 300 gets a read of limit 0, which takes only an LF.
  std::string first = "ULONG " + std::string(291, 'a') + ",";
  std::string out = parse(first + "\nbcdefgh;\n};\n");
  // The join takes "bcd" (limit 3); the rest "efgh;" is a line of its own.
  EXPECT_EQ(out, "Unknown member on line 3: efgh\n");
  ASSERT_EQ(entry().memberCount, 1);
  EXPECT_EQ(std::string(entry().members[0].name), std::string(32, 'a'));

  // ",," brings the comma to index 299; the empty line is read with limit 1
  // and adds nothing; ",x;" gives its ',' (limit 1), now at index 300; the
  // read of limit 0 consumes nothing but counts a line, and "x;" is read as a
  // line of its own.
  out = parse(first + "\n,,\n\n,x;\n};\n");
  EXPECT_EQ(out, "Unknown member on line 6: x\n");
}

TEST_F(BodyTest, UnsignedForms) {
  std::string out = parse(
      "unsigned long ulX;\nunsigned char bFlags;\nunsigned fReady : 1;\nunsigned;\nunsignedUCHAR u;\n};\n");
  EXPECT_EQ(out, "");
  expectMembers({{"ulX", "long", 4, 0},
                 {"bFlags", "char", 1, 4},
                 {"fReady : 1", "unsigned", 4, 5},
                 {"", "unsigned", 4, 9},
                 {"u", "UCHAR", 1, 13}});
}

TEST_F(BodyTest, TypedAndStructTagMembersTakeTheirSizesAndPointerBytes) {
  addType("PSZ", 4, "char", 1);
  addType("PPSZ", 4, "PSZ", 2);
  parse("ULONG x;\nULONG y;\n} POINT;\n", 0, "_POINT");
  ASSERT_EQ(size, 8);
  std::string out = parse("PSZ pszName;\nPPSZ ppsz;\n_POINT pt;\n_POINT q : 3;\nPOINT r;\n};\n");
  EXPECT_EQ(out, "");
  expectMembers({{"pszName", "PSZ", 4, 0},
                 {"ppsz", "PPSZ", 4, 4},
                 {"pt", "_POINT", 8, 8},
                 {"q : 3", "_POINT", 8, 16},
                 {"r", "POINT", 8, 24}});
  EXPECT_EQ(entry().members[0].pointerKind, 1);
  EXPECT_EQ(entry().members[0].pointerDepth, 1);
  EXPECT_EQ(entry().members[1].pointerKind, 2);
  EXPECT_EQ(entry().members[1].pointerDepth, 2);
  EXPECT_EQ(entry().members[2].pointerKind, 0);
  EXPECT_EQ(entry().members[2].kind, 4);  // set by the writer: _POINT is a recorded structure
}

TEST_F(BodyTest, PointerMemberForms) {
  struct Case {
    const char* line;
    Expected member;
    int pointerDepth;
  } cases[] = {
      {"char *apsz[3];", {"apsz", "char", 12, 0}, 1},
      {"char **ppsz;", {"ppsz", "char", 4, 0}, 2},
      {"  char * * pp;", {"* pp", "char", 4, 0}, 1},
      {"struct _NODE *pNext;", {"pNext", "_NODE", 4, 0}, 1},
      {"union  _U *pu;", {"pu", "_U", 4, 0}, 1},
      {"struct _NODE far *pFar;", {"pFar", "_NODE", 4, 0}, 1},
      {"void (*pfnNotify)(ULONG);", {"pfnNotify", "void", 4, 0}, 1},
      {"char (*pa)[4];", {"pa)", "char", 16, 0}, 1},
      {"unsigned long *pul;", {"pul", "unsigned", 4, 0}, 1},
      {"const char *psz;", {"psz", "const", 4, 0}, 1},
      {"PSZ *ppsz[2 * 3]", {"ppsz", "PSZ", 24, 0}, 1},
  };
  for (const Case& c : cases) {
    freshRun();
    EXPECT_EQ(parse(std::string(c.line) + "\nUCHAR after;\n};\n"), "") << c.line;
    expectMembers({c.member, {"after", "UCHAR", 1, c.member.size}});
    EXPECT_EQ(entry().members[0].pointerKind, 1) << c.line;
    EXPECT_EQ(entry().members[0].pointerDepth, c.pointerDepth) << c.line;
  }
}

TEST_F(BodyTest, UnionOfPointerMembers) {
  addType("PSZ", 4, "char", 1);
  EXPECT_EQ(parse("char *p;\nPSZ *ppsz;\n};\n", 1), "");
  EXPECT_EQ(size, 4);
  expectMembers({{"p", "char", 4, 0}, {"ppsz", "PSZ", 4, 0}});
}

TEST_F(BodyTest, ArrayDimensionsMultiplyTheElementSize) {
  parse("ULONG x;\nULONG y;\n};\n", 0, "_POINT");
  std::string out = parse(
      "ULONG aul[2 * 4];\nUSHORT as[sizeof(ULONG)];\nunsigned bExtra[4];\n_POINT apt[3];\n"
      "struct _POINT bpt[2];\nUCHAR ab[MAX];\n};\n");
  EXPECT_EQ(out, "Unknown array size on line 6,1: MAX\n");
  expectMembers({{"aul", "ULONG", 32, 0},
                 {"as", "USHORT", 8, 32},
                 {"bExtra", "unsigned", 16, 40},
                 {"apt", "_POINT", 24, 56},
                 {"bpt", "_POINT", 16, 80},
                 {"ab", "UCHAR", 1, 96}});
}

TEST_F(BodyTest, DeclaratorListForms) {
  struct Type {
    const char* name;
    const char* baseName;
    int32_t size;
    int32_t pointerDepth;
  };
  struct Case {
    const char* tag;
    const char* list;
    const char* recordName;
    std::vector<Type> types;
  } cases[] = {
      {"_S", "} DATA;\n", "_S", {{"DATA", "_S", 4, 0}}},
      {"_S", "} DATA ;\n", "_S", {{"DATA", "_S", 4, 0}}},
      {"_S", "} DATA, *PDATA;\n", "_S", {{"DATA", "_S", 4, 0}, {"PDATA", "", 4, 1}}},
      {"_S", "} A ,\t B , ** PP;\n", "_S", {{"A", "_S", 4, 0}, {"B", "_S", 4, 0}, {"PP", "", 4, 2}}},
      {"_S", "} DATA,\n*PDATA;\n", "_S", {{"DATA", "_S", 4, 0}, {"PDATA", "", 4, 1}}},
      {"_S", "}\n\n  DATA\n;\n", "_S", {{"DATA", "_S", 4, 0}}},
      {"_S", "} aIn[4];\n", "_S", {{"aIn[4]", "_S", 4, 0}}},
      {"{", "} DATA;\n", "DATA", {{"DATA", "DATA", 4, 0}}},
      {"", "} DATA;\n", "DATA", {{"DATA", "DATA", 4, 0}}},
      {"{", "} DATA, DATA2;\n", "DATA2", {{"DATA", "{", 4, 0}, {"DATA2", "DATA2", 4, 0}}},
      {"{", "} DATA, *PDATA;\n", "{", {{"DATA", "{", 4, 0}, {"PDATA", "", 4, 1}}},
  };
  for (const Case& c : cases) {
    freshRun();
    std::string body = std::string("ULONG a;\n") + c.list + "ULONG next;\n";
    EXPECT_EQ(parse(body, 0, c.tag), "") << c.list;
    EXPECT_STREQ(sourceCursor, "ULONG next;\n") << c.list;
    EXPECT_STREQ(entry().name, c.recordName) << c.list;
    ASSERT_EQ(typeCount, 22 + static_cast<int>(c.types.size())) << c.list;
    for (std::size_t index = 0; index < c.types.size(); ++index) {
      const TypeEntry& got = TypeTable[22 + index];
      EXPECT_STREQ(got.name, c.types[index].name) << c.list;
      EXPECT_STREQ(got.baseName, c.types[index].baseName) << c.list;
      EXPECT_EQ(got.size, c.types[index].size) << c.list;
      EXPECT_EQ(got.pointerDepth, c.types[index].pointerDepth) << c.list;
    }
  }
}

TEST_F(BodyTest, BodyWithoutDeclaratorListEndsAtItsSemicolonLine) {
  EXPECT_EQ(parse("ULONG a;\n}\n\n;\nULONG next;\n"), "");
  EXPECT_EQ(typeCount, 22);
  EXPECT_STREQ(sourceCursor, "ULONG next;\n");
}

TEST_F(BodyTest, LongNamesAreCutAtTheirFields) {
  std::string name32(32, 'm'), name33(33, 'm'), name300(288, 'm');
  std::string body = "ULONG " + name32 + ";\nULONG " + name33 + ";\nULONG " + name300 + ";\n} " + name33 + ";\n";
  EXPECT_EQ(parse(body, 0, "{"), "");
  ASSERT_EQ(entry().memberCount, 3);
  for (int index = 0; index < 3; ++index) EXPECT_EQ(std::string(entry().members[index].name), name32);
  EXPECT_EQ(std::string(entry().name), name32);
  EXPECT_EQ(std::string(TypeTable[22].name), name32);
  EXPECT_EQ(std::string(TypeTable[22].baseName), name32);
}

TEST_F(BodyTest, FiveHundredMembersFitAndTheNextIsRefused) {
  std::string body;
  for (int index = 0; index < 500; ++index) body += "UCHAR m" + std::to_string(index) + ";\n";
  EXPECT_EQ(parse(body + "};\n"), "");
  EXPECT_EQ(entry().memberCount, 500);
  EXPECT_EQ(size, 500);
  EXPECT_EQ(runFailed, 0);

  std::string out = parse(body + "  ULONG extra;\nFOO bar;\nUSHORT last;\n} FULL;\n");
  EXPECT_EQ(out,
            "Table full on line 501: ULONG extra;\n"
            "Unknown member on line 502: FOO bar\n"
            "Table full on line 503: USHORT last;\n");
  EXPECT_EQ(entry().memberCount, 500);
  EXPECT_EQ(size, 500);
  EXPECT_STREQ(entry().members[499].name, "m499");
  EXPECT_EQ(runFailed, 1);
  ASSERT_NE(type("FULL"), nullptr);
}

TEST_F(BodyTest, EndOfSourceFinishesTheBodyAtEveryPoint) {
  struct Case {
    const char* body;
    const char* out;
    int32_t members;
    std::vector<const char*> types;
  } cases[] = {
      {"ULONG a;\n", "Unexpected end of source on line 1\n", 1, {}},
      {"ULONG a;\n\n#x\n", "Unexpected end of source on line 3\n", 1, {}},
      {"ULONG a;\nULONG b,", "Unexpected end of source on line 2\n", 2, {}},
      {"ULONG a;\nULONG b,\n", "Unexpected end of source on line 2\n", 2, {}},
      {"ULONG a;\n}", "Unexpected end of source on line 2\n", 1, {}},
      {"ULONG a;\n}\n\n", "Unexpected end of source on line 3\n", 1, {}},
      {"ULONG a;\n} DATA", "Unexpected end of source on line 2\n", 1, {"DATA"}},
      {"ULONG a;\n} DATA,\n*PDATA,\n", "Unexpected end of source on line 3\n", 1, {"DATA", "PDATA"}},
      {"ULONG a;\n} DATA;", "", 1, {"DATA"}},
  };
  for (const Case& c : cases) {
    freshRun();
    EXPECT_EQ(parse(c.body), c.out) << c.body;
    EXPECT_EQ(entry().memberCount, c.members) << c.body;
    EXPECT_EQ(size, 4 * c.members) << c.body;
    EXPECT_EQ(structCount, slot + 1) << c.body;  // written
    for (const char* name : c.types) EXPECT_NE(type(name), nullptr) << c.body << name;
    EXPECT_EQ(typeCount, 22 + static_cast<int>(c.types.size())) << c.body;
  }
}

// A line ending in ',' and blanks whose join meets the end of the source is
// still cut behind the ',': the member's name field holds "b," and zeros only.
TEST_F(BodyTest, JoinThatMeetsTheEndOfTheSourceCutsTheBlanksBehindItsComma) {
  for (const char* body : {"ULONG a;\nULONG b, \t", "ULONG a;\nULONG b,  \n", "ULONG a;\nULONG b,\t\n  "}) {
    freshRun();
    EXPECT_EQ(parse(body), "Unexpected end of source on line 2\n") << body;
    ASSERT_EQ(entry().memberCount, 2) << body;
    const MemberEntry& member = entry().members[1];
    std::string field(member.name, sizeof member.name);
    EXPECT_EQ(field, std::string("b,") + std::string(sizeof member.name - 2, '\0')) << body;
  }
}

TEST_F(BodyTest, BitFieldsShareTheirUnit) {
  struct Case {
    const char* body;
    int isUnion;
    int32_t size;
    std::vector<Expected> members;
  } cases[] = {
      {"USHORT twosecs : 5;\nUSHORT minutes : 6;\nUSHORT hours : 5;\n",
       0,
       2,
       {{"twosecs : 5", "USHORT", 2, 0}, {"minutes : 6", "USHORT", 2, 0}, {"hours : 5", "USHORT", 2, 0}}},
      {"ULONG fA : 1;\nULONG fB : 30;\nULONG fC : 1;\nULONG ulNext;\n",
       0,
       8,
       {{"fA : 1", "ULONG", 4, 0}, {"fB : 30", "ULONG", 4, 0}, {"fC : 1", "ULONG", 4, 0}, {"ulNext", "ULONG", 4, 4}}},
      // Bits past a complete unit are dropped.
      {"ULONG fA : 20;\nULONG fB : 20;\nUCHAR c;\n",
       0,
       5,
       {{"fA : 20", "ULONG", 4, 0}, {"fB : 20", "ULONG", 4, 0}, {"c", "UCHAR", 1, 4}}},
      {"USHORT fA : 1, fB : 15;\nUCHAR c;\n", 0, 3, {{"fA : 1, fB : 15", "USHORT", 2, 0}, {"c", "UCHAR", 1, 2}}},
      // Each ':' that completes a unit places it once more.
      {"USHORT a : 16, b : 16;\n", 0, 4, {{"a : 16, b : 16", "USHORT", 2, 0}}},
      {"ULONG fA : 8;\nULONG fB : 24;\n", 1, 4, {{"fA : 8", "ULONG", 4, 0}, {"fB : 24", "ULONG", 4, 0}}},
      // A partly filled unit is closed by a member of another form, by a unit
      // of another size and by the end of the body.
      {"USHORT a : 3;\nULONG b;\n", 0, 6, {{"a : 3", "USHORT", 2, 0}, {"b", "ULONG", 4, 2}}},
      {"USHORT a : 3;\nULONG b : 3;\n", 0, 6, {{"a : 3", "USHORT", 2, 0}, {"b : 3", "ULONG", 4, 2}}},
      {"USHORT a : 3;\nUSHORT b : 3;\n", 0, 2, {{"a : 3", "USHORT", 2, 0}, {"b : 3", "USHORT", 2, 0}}},
      {"USHORT a : 3;\nunsigned b : 1;\n", 0, 6, {{"a : 3", "USHORT", 2, 0}, {"b : 1", "unsigned", 4, 2}}},
      {"UCHAR a : 3;\nULONG b : 3;\n", 1, 4, {{"a : 3", "UCHAR", 1, 0}, {"b : 3", "ULONG", 4, 0}}},
      // A width is read as "%d" reads it: a sign, leading zeros, more than nine digits.
      {"USHORT a : +8, b : 0000000008;\nUSHORT c : 000000016;\nUCHAR d;\n",
       0,
       5,
       {{"a : +8, b : 0000000008", "USHORT", 2, 0}, {"c : 000000016", "USHORT", 2, 2}, {"d", "UCHAR", 1, 4}}},
  };
  for (const Case& c : cases) {
    freshRun();
    EXPECT_EQ(parse(std::string(c.body) + "};\n", c.isUnion), "") << c.body;
    EXPECT_EQ(size, c.size) << c.body;
    expectMembers(c.members);
  }
}

// A member's text ends at its first ';' and its name at the first '[' before
// that: a ':' or '[' behind the ';' is not read, a ':' behind the '[' makes no
// bit-field, a ';' inside the brackets or the type word cuts them.
TEST_F(BodyTest, SemicolonEndsTheMemberTextAndBracketEndsItsName) {
  std::string out = parse(
      "ULONG a : 3 [2];\nULONG b[2] : 3;\nULONG c; d[4] : 2\nULONG;x\nULONG e[4;]\n"
      "USHORT f : 4; g : 4\nUSHORT h : 4 ;\n};\n");
  EXPECT_EQ(out, "Unknown array size on line 5: 4\n");
  EXPECT_EQ(size, 30);
  expectMembers({{"a : 3 ", "ULONG", 8, 0},
                 {"b", "ULONG", 8, 8},
                 {"c", "ULONG", 4, 16},
                 {"", "ULONG", 4, 20},
                 {"e", "ULONG", 4, 24},
                 {"f : 4", "USHORT", 2, 28},
                 {"h : 4 ", "USHORT", 2, 28}});
}

// A member line shorter than the marks' limit is read through its marks, a
// longer one by searches: with any indentation, on both sides of the limit,
// the same members come out.
TEST_F(BodyTest, MemberLinesAroundTheMarkedLengthReadAlike) {
  const char* forms[] = {"ULONG a : 3, b : 29;", "USHORT c[3] ;", "CHAR *p; /* x */", "ULONG d; e[2] : 1",
                         "ULONG\tf;", "struct _S g;"};
  for (int32_t lineLength = kMarkedBytes - 4; lineLength <= kMarkedBytes + 4; ++lineLength) {
    std::string body;
    for (const char* form : forms) {
      auto indent = static_cast<std::size_t>(lineLength) - std::strlen(form);
      body += std::string(indent / 2, '\t') + std::string(indent - indent / 2, ' ') + form + "\n";
    }
    freshRun();
    parse("ULONG s;\n};\n");
    EXPECT_EQ(parse(body + "};\n", 0, "_T"), "") << lineLength;
    EXPECT_EQ(size, 26) << lineLength;
    expectMembers({{"a : 3, b : 29", "ULONG", 4, 0},
                   {"c", "USHORT", 6, 4},
                   {"p", "CHAR", 4, 10},
                   {"d", "ULONG", 4, 14},
                   {"f", "ULONG", 4, 18},
                   {"g", "_S", 4, 22}});
  }
}

TEST_F(BodyTest, BitFieldWidthOfZeroOrNoNumberAddsNothing) {
  std::string out = parse("ULONG fX : WIDTH;\nULONG fY :\t0;\nULONG fZ :;\nULONG fW : 31, fV : 1;\n};\n");
  EXPECT_EQ(out,
            "Unknown Bit Member on line 1: WIDTH\n"
            "Unknown Bit Member on line 2: 0\n"
            "Unknown Bit Member on line 3: \n");
  EXPECT_EQ(size, 4);
  expectMembers(
      {{"fX : WIDTH", "ULONG", 4, 0}, {"fY :\t0", "ULONG", 4, 0}, {"fZ :", "ULONG", 4, 0}, {"fW : 31, fV : 1", "ULONG", 4, 0}});
}

TEST_F(BodyTest, KeywordMembersNameATypeOrStructure) {
  parse("ULONG x;\nULONG y;\n};\n", 0, "_POINT");
  addType("COLOR", 4, "", 0);
  addType("PSZ", 4, "char", 1);
  std::string out = parse(
      "struct _POINT pt;\nenum COLOR color;\nunion _NOTHING x;\nstruct PSZ psz;\n"
      "USHORT bits : 3;\nstruct _POINT q : 3;\nstructure _POINT r;\n};\n");
  EXPECT_EQ(out, "Unknown union on line 3: _NOTHING x\n");
  expectMembers({{"pt", "_POINT", 8, 0},
                 {"color", "COLOR", 4, 8},
                 {"psz", "PSZ", 4, 12},
                 {"bits : 3", "USHORT", 2, 16},
                 {"q : 3", "_POINT", 8, 18},  // no widths: placed whole, and it closes the open unit
                 {"r", "_POINT", 8, 26}});
  EXPECT_EQ(entry().members[2].pointerKind, 1);
  EXPECT_EQ(entry().members[2].pointerDepth, 1);
}

// The names of the records written to the scratch output so far, in file order.
std::vector<std::string> writtenRecordNames() {
  std::string bytes = scratchOutputBytes();
  std::vector<std::string> names;
  std::size_t position = kHeaderBytes;
  while (position + kStructEntryBytes <= bytes.size()) {
    names.emplace_back(bytes.c_str() + position);
    int32_t members = getInt32(reinterpret_cast<const unsigned char*>(bytes.data()) + position + 72);
    position += kStructEntryBytes + kMemberEntryBytes * static_cast<std::size_t>(members);
  }
  return names;
}

TEST_F(BodyTest, NestedBodiesAreWrittenFirstAndBecomeMembers) {
  struct Case {
    const char* body;
    int32_t size;
    std::vector<Expected> members;
    std::vector<std::string> written;
    std::vector<const char*> types;
  } cases[] = {
      {"struct _IN {\nULONG a;\n} inner;\nUCHAR b;\n", 5, {{"_IN", "_IN", 4, 0}, {"b", "UCHAR", 1, 4}},
       {"_IN", "_S"}, {"inner"}},
      {"union {\nULONG b;\nUSHORT c;\n} u;\n", 4, {{"u", "u", 4, 0}}, {"u", "_S"}, {"u"}},
      {"struct _IN{\nULONG a;\n};\n", 4, {{"_IN", "_IN", 4, 0}}, {"_IN", "_S"}, {}},
      // The brace on a later line: that line alone names the body.
      {"struct _IN\n\n#x {\n{\nULONG a;\n} named;\n", 4, {{"named", "named", 4, 0}}, {"named", "_S"}, {"named"}},
      {"struct _IN\n  X {\nULONG a;\n};\n", 4, {{"X {", "X {", 4, 0}}, {"X {", "_S"}, {}},
      // A dimension after the nested brace does not multiply the member.
      {"struct {\nUSHORT a;\n} aIn[4];\n", 2, {{"aIn[4]", "aIn[4]", 2, 0}}, {"aIn[4]", "_S"}, {"aIn[4]"}},
      {"struct {\nstruct {\nUCHAR deep;\n} two;\n} one;\n", 1, {{"one", "one", 1, 0}}, {"two", "one", "_S"},
       {"two", "one"}},
  };
  for (const Case& c : cases) {
    freshRun();
    EXPECT_EQ(parse(std::string(c.body) + "};\n"), "") << c.body;
    EXPECT_EQ(size, c.size) << c.body;
    expectMembers(c.members);
    EXPECT_EQ(writtenRecordNames(), c.written) << c.body;
    for (const char* name : c.types) EXPECT_NE(type(name), nullptr) << c.body << name;
  }
}

TEST_F(BodyTest, NestedEnumBodyIsAStructureOfNoMembers) {
  std::string out = parse("enum {\nRED,\nGREEN\n} color;\nUCHAR after;\n};\n");
  EXPECT_EQ(out, "Unknown member on line 3: RED,GREEN\n");
  expectMembers({{"color", "color", 0, 0}, {"after", "UCHAR", 1, 0}});
  EXPECT_EQ(writtenRecordNames(), std::vector<std::string>{"_S"});
}

TEST_F(BodyTest, SourceEndingInANestedBodyFinishesEveryLevel) {
  EXPECT_EQ(parse("UCHAR a;\nstruct _IN {\nULONG b;\n"),
            "Unexpected end of source on line 3\nUnexpected end of source on line 3\n");
  expectMembers({{"a", "UCHAR", 1, 0}, {"_IN", "_IN", 4, 1}});
  EXPECT_EQ(writtenRecordNames(), (std::vector<std::string>{"_IN", "_S"}));
  // Before the nested brace: no member for it.
  EXPECT_EQ(parse("UCHAR a;\nstruct _IN\nULONG b;\n"), "Unexpected end of source on line 3\n");
  expectMembers({{"a", "UCHAR", 1, 0}});
}

// A body nested levels deep: level i holds "UCHAR c<i>;" and, below the
// deepest level, the line "struct L<i+1> {" (line 2i) opening the next level.
std::string nestedSource(int levels, const char* after = "NEXT") {
  std::string text;
  for (int level = 1; level <= levels; ++level) {
    text += "UCHAR c" + std::to_string(level) + ";\n";
    if (level < levels) text += "struct L" + std::to_string(level + 1) + " {\n";
  }
  for (int level = levels; level >= 1; --level) text += "} l" + std::to_string(level) + ";\n";
  return text + after;
}

TEST_F(BodyTest, NestingDepthIsLimitedTo64Levels) {
  struct Case {
    int levels;
    const char* out;
    std::size_t written;
  } cases[] = {
      {2, "", 2},
      {64, "", 64},
      {65, "Nesting too deep on line 128\n", 64},
      {100000, "Nesting too deep on line 128\n", 64},
  };
  for (const Case& c : cases) {
    freshRun();
    EXPECT_EQ(parse(nestedSource(c.levels)), c.out) << c.levels;
    EXPECT_STREQ(sourceCursor, "NEXT") << c.levels;
    EXPECT_EQ(aggregateDepth, 0) << c.levels;
    EXPECT_EQ(size, c.levels < 64 ? c.levels : 64) << c.levels;
    EXPECT_EQ(writtenRecordNames().size(), c.written) << c.levels;
    // The deepest parsed level holds only its own member.
    EXPECT_EQ(writtenRecordNames().front(), c.levels < 64 ? "L" + std::to_string(c.levels) : "L64") << c.levels;
  }
}

using BodyRunTest = ScratchRunTest;

TEST_F(BodyRunTest, HundredThousandLevelsCompileToAValidFile) {
  writeFile("deep.h", "struct L1 {\n" + nestedSource(100000, ""));
  std::string out;
  int status = runWith({"/f:deep.h"}, &out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.substr(out.find("\n.")), "\n.Nesting too deep on line 129\n");
  SdfFile result;
  EXPECT_EQ(readSdf("deep.sdf", result), "");
  ASSERT_EQ(result.structs.size(), 64u);
  EXPECT_EQ(result.structs.front().name, "L64");
  EXPECT_EQ(result.structs.back().name, "L1");
  EXPECT_EQ(result.structs.back().size, 64);
}

}  // namespace
