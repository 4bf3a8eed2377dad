// The typedef forms, each line handed over in the scanner's buffer: the types
// they register, the structure copies they write, their messages, the bodies
// they open, and the byte-exact definition file of the point walk-through.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "scanner/scanner.h"
#include "test_support.h"

namespace {

constexpr int kLine = 12;  // line number that every message of these tests names

struct LineCase {
  const char* text;
  int option16Flag;
  const char* types;   // expected addedTypes()
  const char* output;  // expected messages
};

class TypedefTest : public testing::Test {
 protected:
  void SetUp() override {
    freshTables();
    openScratchOutput();
  }
  void TearDown() override { resetGlobals(); }

  // Hands text to scanTypedef as the scanner does: in a line buffer, with the
  // start at its first non-blank character. Returns what was printed.
  std::string scan(const char* text) {
    std::memset(line, 0, sizeof line);
    std::strncpy(line, text, kScanLineBytes - 1);
    char* start = line;
    while (*start == ' ' || *start == '\t') ++start;
    lineNumber = kLine;
    return captureStdout([&] { scanTypedef(line, start); });
  }

  // The types added after the built-in ones, one "name|size|base|depth" line each.
  static std::string addedTypes() {
    std::string text;
    for (int slot = 22; slot < typeCount; ++slot) {
      const TypeEntry& type = TypeTable[slot];
      text += std::string(type.name) + "|" + std::to_string(type.size) + "|" + type.baseName + "|" +
              std::to_string(type.pointerDepth) + "\n";
    }
    return text;
  }

  // Places a structure of memberCount 4-byte members in the slot at structCount,
  // as the body parser would, and accepts it when it has members.
  static int recordStruct(const char* name, int32_t memberCount) {
    int slot = structCount;
    StructEntry& entry = placeStructTag(name);
    entry.members = obtainMemberArray();
    for (int index = 0; index < memberCount; ++index) {
      entry.memberCount = index;
      nextMemberRecord(entry);  // zeroes the record, as the body parser has it
      setField(entry.members[index].name, "m" + std::to_string(index));
      keepMemberTypeName(entry.members[index], "ULONG");
      entry.members[index].size = 4;
      entry.members[index].offset = 4 * index;
    }
    entry.memberCount = memberCount;
    entry.size = 4 * memberCount;
    fitMemberArray(entry);
    if (memberCount > 0) ++structCount;
    return slot;
  }

  // Each line on fresh tables: its messages and the types it added.
  template <std::size_t N>
  void checkLineCases(const LineCase (&cases)[N]) {
    for (const LineCase& c : cases) {
      freshTables();
      option16 = c.option16Flag;
      EXPECT_EQ(scan(c.text), c.output) << c.text;
      EXPECT_EQ(addedTypes(), c.types) << c.text;
    }
  }

  char line[kScanLineBytes];
};

TEST_F(TypedefTest, PlainAliasesAndPointers) {
  const LineCase cases[] = {
      {"typedef unsigned long BOOL;", 0, "BOOL|4|long|0\n", ""},
      {"typedef unsigned char UCHAR;", 0, "", ""},  // already a built-in type
      {"typedef unsignedlong X;", 0, "X|4|long|0\n", ""},
      {"typedef CHAR NAME8[8];", 0, "NAME8|1|CHAR|0\n", ""},
      {"typedef ULONG APIRET ;", 0, "APIRET|4|ULONG|0\n", ""},
      {"  typedef\tUSHORT\tWORD;  trailing", 0, "WORD|2|USHORT|0\n", ""},
      {"typedef PVOID *PPVOID;", 0, "PPVOID|4|PVOID|1\n", ""},
      {"typedef PVOID *PPVOID;", 1, "PPVOID|2|PVOID|1\n", ""},
      {"typedef CHAR FAR *PCH;", 1, "PCH|4|CHAR|1\n", ""},
      {"typedef CHAR far *PCH;", 1, "PCH|4|CHAR|1\n", ""},
      {"typedef CHAR _far*PCH;", 1, "PCH|4|CHAR|1\n", ""},
      {"typedef CHAR NEAR *PCH;", 1, "PCH|2|CHAR|1\n", ""},
      {"typedef CHAR FAR\t*PCH;", 1, "PCH|2|CHAR|1\n", ""},
      {"typedef CHAR * * PPCH;", 0, "PPCH|4|CHAR|2\n", ""},
      {"typedef CHAR * _Seg16 PSZ16;", 1, "PSZ16|2|CHAR|1\n", ""},
      {"typedef PVOID* PP;", 0, "PP|4|PVOID*|1\n", ""},  // the star in the base word counts
      {"typedef HFOO *PHFOO;", 0, "PHFOO|4|HFOO|1\n", ""},
      {"typedef unsigned long (*PFNL)(ULONG, ULONG);", 0, "PFNL|4|long|1\n", ""},
      {"typedef FOO BAR;", 0, "", "Unknown typedef on line 12: FOO BAR\n"},
      {"typedef unsigned FOO BAR;", 0, "", "Unknown typedef on line 12: FOO BAR\n"},
  };
  checkLineCases(cases);
}

TEST_F(TypedefTest, PlainListsRegisterEveryDeclaratorByItself) {
  const LineCase cases[] = {
      {"typedef ULONG A, *PA, B[4];", 0, "A|4|ULONG|0\nPA|4|ULONG|1\nB|4|ULONG|0\n", ""},
      {"typedef ULONG A, *PA, B[4];", 1, "A|4|ULONG|0\nPA|2|ULONG|1\nB|4|ULONG|0\n", ""},
      {"typedef unsigned long ULONG, *PULONG;", 0, "PULONG|4|long|1\n", ""},
      {"typedef CHAR FAR *PCH, *PCH2 ,  FAR * * PPCH ;", 1, "PCH|4|CHAR|1\nPCH2|2|CHAR|1\nPPCH|4|CHAR|2\n", ""},
      {"typedef USHORT A,,B;", 0, "A|2|USHORT|0\nB|2|USHORT|0\n", ""},
      {"typedef FOO *PA, **PPA;", 0, "PA|4|FOO|1\nPPA|4|FOO|2\n", ""},
      {"typedef FOO A, *PA, B;", 0, "PA|4|FOO|1\n", "Unknown typedef on line 12: FOO A, *PA, B\n"},
  };
  checkLineCases(cases);
}

TEST_F(TypedefTest, FunctionTypesAndFunctionPointers) {
  const LineCase cases[] = {
      {"typedef VOID (* _System PFNTHREAD)(ULONG);", 0, "PFNTHREAD|4||1\n", ""},
      {"typedef VOID (* _System PFNTHREAD)(ULONG);", 1, "PFNTHREAD|4||1\n", ""},
      {"typedef ULONG (APIENTRY *PFNCB)(PVOID, ULONG);", 0, "PFNCB|4||1\n", ""},
      {"typedef char (**PPFN)(void);", 0, "PPFN|4||2\n", ""},
      // A return type not known yet becomes a type of size 0 with the first star count.
      {"typedef HFOO (*PFNFOO)(void);", 0, "HFOO|0||1\nPFNFOO|4||1\n", ""},
      {"typedef ULONG (APIENTRY FNTHREAD)(ULONG);", 0, "FNTHREAD|4||0\n", ""},
      {"typedef int (fn)(char *s);", 0, "fn|4||0\n", ""},
      {"typedef VOID FNX (ULONG);", 0, "", ""},  // the word before ')' is ULONG, already known
      {"typedef VOID FNX(HNEW);", 0, "HNEW|4||0\n", ""},
      {"typedef VOID FNX(ULONG x;", 0, "", "Unknown typedef on line 12: VOID FNX(ULONG x\n"},
      // Without its ')' a function pointer registers nothing, not even its return type.
      {"typedef HFOO (*PFN;", 0, "", "Unmatched () on line 12\nUnknown typedef on line 12: HFOO (*PFN\n"},
      {"typedef HFOO *PFN(void;", 0, "", "Unknown typedef on line 12: HFOO *PFN(void\n"},
      {"typedef int (*APFN[4])(void);", 0, "",
       "Unmatched () on line 12\nUnknown typedef on line 12: int (*APFN[4])(void)\n"},
  };
  checkLineCases(cases);
}

TEST_F(TypedefTest, FunctionTypeWordStopsAtTheLineStart) {
  scan("typedef)(x);");
  EXPECT_EQ(addedTypes(), "typedef|4||0\n");
}

TEST_F(TypedefTest, StructNamedFormsWithoutARecordedTag) {
  const LineCase cases[] = {
      {"typedef struct _NODE *PNODE;", 0, "PNODE|4|_NODE|1\n", ""},
      {"typedef struct _NODE **PPNODE ;", 1, "PPNODE|4|_NODE|2\n", ""},
      {"typedef union  _CELL *PCELL;", 0, "PCELL|4|_CELL|1\n", ""},
      {"typedef struct _NODE *PNODES[4];", 0, "PNODES|4|_NODE|1\n", ""},
      {"typedef struct ULONG *PUL;", 0, "PUL|4||1\n", ""},
      {"typedef struct ULONG *PUL;", 1, "PUL|2||1\n", ""},
      {"typedef struct ULONG FAR **PPUL;", 1, "PPUL|4||2\n", ""},
      {"typedef struct USHORT US2;", 0, "US2|2||0\n", ""},
      {"typedef struct _OTHER OTHER;", 0, "", "Unknown struct on line 12: _OTHER OTHER\n"},
  };
  checkLineCases(cases);
}

TEST_F(TypedefTest, RecordedStructIsCopiedUnderEachName) {
  int point = recordStruct("_POINT", 2);
  option16 = 1;
  EXPECT_EQ(scan("typedef struct _POINT POINT , *PPOINT, FAR_POINT ;"), "");
  EXPECT_EQ(addedTypes(), "PPOINT|4||1\n");  // 4 bytes also under /16
  ASSERT_EQ(structCount, 4);
  for (int slot : {2, 3}) {
    const StructEntry& copy = StructTable[slot];
    EXPECT_EQ(copy.size, 8);
    EXPECT_EQ(copy.memberCount, 2);
    EXPECT_EQ(copy.members, StructTable[point].members);  // one MemberArray for both
    EXPECT_EQ(copy.marker, 1);
    EXPECT_EQ(copy.seg16, 1);
  }
  EXPECT_STREQ(StructTable[2].name, "POINT");
  EXPECT_STREQ(StructTable[3].name, "FAR_POINT");
  std::string bytes = scratchOutputBytes();
  std::size_t pair = kStructEntryBytes + 2 * kMemberEntryBytes;
  ASSERT_EQ(bytes.size(), 2 * pair);
  EXPECT_EQ(std::string(bytes.c_str()), "POINT");
  EXPECT_EQ(getInt32(reinterpret_cast<const unsigned char*>(bytes.data()) + structField::size), 8);
  EXPECT_EQ(std::string(bytes.c_str() + kStructEntryBytes + kMemberEntryBytes), "m1");
  EXPECT_EQ(std::string(bytes.c_str() + pair), "FAR_POINT");
}

TEST_F(TypedefTest, RecordedTagSkipsOneFarQualifier) {
  recordStruct("_POINT", 1);
  scan("typedef struct _POINT FAR *LPPOINT, far *LPP2;");
  EXPECT_EQ(addedTypes(), "LPPOINT|4||1\n");  // the second far is part of a copy's name
  EXPECT_STREQ(StructTable[2].name, "far *LPP2");
}

TEST_F(TypedefTest, CopyOfAStructureWithoutMembersIsNotRecorded) {
  int empty = recordStruct("_EMPTY", 0);  // left in the free slot, where findStruct still sees it
  scan("typedef struct _EMPTY EMPTY;");
  EXPECT_EQ(structCount, empty);
  EXPECT_STREQ(StructTable[empty].name, "EMPTY");  // the copy took the free slot and was not accepted
  EXPECT_EQ(scratchOutputBytes().size(), 0u);
}

TEST_F(TypedefTest, FullTablesRefuseNamesAndTheRunGoesOn) {
  recordStruct("_POINT", 1);
  typeCount = kTableSlots;
  structCount = kTableSlots;
  EXPECT_EQ(scan("typedef ULONG A, *PA;"), "Table full on line 12: A\nTable full on line 12: PA\n");
  EXPECT_EQ(scan("typedef struct _POINT POINT;"), "Table full on line 12: POINT\n");
  EXPECT_EQ(typeCount, kTableSlots);
  EXPECT_EQ(structCount, kTableSlots);
  EXPECT_EQ(runFailed, 1);
}

TEST_F(TypedefTest, LongNamesAreCutAtTheirFields) {
  std::string name(40, 'N');
  std::string tag(40, 'T');
  scan(("typedef struct " + tag + " *" + name + ";").c_str());
  EXPECT_EQ(std::string(TypeTable[22].name), std::string(32, 'N'));
  EXPECT_EQ(std::string(TypeTable[22].baseName), std::string(34, 'T'));
}

struct BodyCase {
  const char* text;    // the typedef line
  const char* source;  // the lines that follow it
  const char* slotName;
  int32_t size;
  const char* rest;  // the source left unread afterwards
};

TEST_F(TypedefTest, BodyFormsHandTheBodyToTheParser) {
  const BodyCase cases[] = {
      {"typedef struct _POINT {", "LONG x;\nLONG y;\n} POINT;\nnext\n", "_POINT", 8, "next\n"},
      {"typedef struct _POINT{", "LONG x;\n} POINT;\nnext\n", "_POINT", 4, "next\n"},
      {"typedef struct _POINT { /* two */", "LONG x;\n} POINT;\nnext\n", "_POINT", 4, "next\n"},
      {"typedef union  _CELL {", "LONG x;\nCHAR c;\n} CELL;\nnext\n", "_CELL", 4, "next\n"},
      {"typedef unionX _CELL {", "LONG x;\nCHAR c;\n} CELL;\nnext\n", "_CELL", 4, "next\n"},
      // No tag: the slot is named from the declarator behind the closing brace.
      {"typedef struct {", "SHORT s;\n} ANON;\nnext\n", "ANON", 2, "next\n"},
      // The brace on a later line: the lines before it are passed over.
      {"typedef struct _POINT", "#define X 1\n\n{\nLONG x;\n} POINT;\nnext\n", "_POINT", 4, "next\n"},
      {"typedef struct _POINT /* c */", "{\nLONG x;\n} POINT;\nnext\n", "_POINT", 4, "next\n"},
  };
  for (const BodyCase& c : cases) {
    freshTables();
    openScratchOutput();
    loadSourceText(c.source);
    EXPECT_EQ(scan(c.text), "") << c.text;
    EXPECT_STREQ(StructTable[1].name, c.slotName) << c.text;
    EXPECT_EQ(StructTable[1].size, c.size) << c.text;
    EXPECT_STREQ(sourceCursor, c.rest) << c.text;
  }
}

TEST_F(TypedefTest, BodyFormOfAnotherKeywordIsReported) {
  loadSourceText("{\nRED\n};\n");
  EXPECT_EQ(scan("typedef  enum _COLOR {"), "Unknown typedef struct on line 12: enum _COLOR {\n");
  EXPECT_EQ(sourceCursor, SourceBuffer);  // the body is left to the scanner
  EXPECT_EQ(StructTable[1].name[0], '\0');
}

// The four lines of the point walk-through give exactly the bytes kept beside its end-to-end case.
using TypedefWalkThrough = ScratchRunTest;

TEST_F(TypedefWalkThrough, PointFileMatchesTheKeptBytes) {
  std::string caseDir = std::string(__FILE__);
  caseDir = caseDir.substr(0, caseDir.rfind("/unit/")) + "/e2e/cases/typedef/point_walkthrough/";
  writeFile("point.h", readFile(caseDir + "point.h"));
  EXPECT_EQ(runWith({"/f:point.h"}), 0);
  std::string written = readFile("point.sdf");
  std::string expected = readFile(caseDir + "point.sdf.bytes");
  EXPECT_EQ(expected.size(), 3012u);
  EXPECT_EQ(written.size(), 3012u);
  EXPECT_TRUE(written == expected) << "the definition file differs from point.sdf.bytes";
}

}  // namespace
