// Lookups of the type and structure tables with their slot rules.
#include "test_support.h"
#include "tables/tables.h"

namespace {

class TablesTest : public testing::Test {
 protected:
  void SetUp() override { freshTables(); }

  // Places a structure of the given size in the next slot and accepts it, as writeStruct does.
  int recordStruct(const char* name, int32_t size) {
    int slot = structCount;
    setStructName(StructTable[slot], name);
    StructTable[slot].size = size;
    StructTable[slot].memberCount = 1;
    ++structCount;
    return slot;
  }

  // Puts a selection name into the next slot, as the driver does before the scan.
  void addSelectionName(const char* name) {
    setStructName(StructTable[structCount], name);
    ++structCount;
    selectionCount = structCount;
  }
};

TEST_F(TablesTest, BuiltinTypesFillSlotsOneToTwentyOne) {
  EXPECT_EQ(typeCount, 22);
  EXPECT_EQ(findType("int"), 11);
  EXPECT_EQ(findType("void"), 1);
  EXPECT_EQ(findType("double"), 21);
  EXPECT_EQ(TypeTable[20].size, 8);  // float
  EXPECT_EQ(TypeTable[18].size, 4);  // PVOID
  EXPECT_EQ(TypeTable[18].pointerDepth, 0);
}

TEST_F(TablesTest, FindTypeLooksAtTheFirstWordOnly) {
  struct Case {
    const char* text;
    int slot;
  } cases[] = {
      {"int x", 11}, {"int\tx", 11}, {" int x", 0}, {"", 0}, {"integer", 0}, {"Int", 0}, {"ULONG;", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(findType(c.text), c.slot) << c.text;
}

TEST_F(TablesTest, AddTypeKeepsTheFirstDefinition) {
  addType("APIRET", 4, "ULONG", 0);
  addType("APIRET", 2, "USHORT", 1);
  addType("int", 2, "short", 0);
  addType("", 4, "", 0);
  ASSERT_EQ(typeCount, 23);
  EXPECT_STREQ(TypeTable[22].name, "APIRET");
  EXPECT_STREQ(TypeTable[22].baseName, "ULONG");
  EXPECT_EQ(TypeTable[22].size, 4);
  EXPECT_EQ(TypeTable[11].size, 4);
}

TEST_F(TablesTest, LongNamesAreCutAtTheFieldWidth) {
  std::string longName(40, 'n');
  std::string longBase(40, 'b');
  addType(longName.c_str(), 4, longBase.c_str(), 0);
  addType(longName.c_str(), 4, longBase.c_str(), 0);  // the same name cut the same way: present
  ASSERT_EQ(typeCount, 23);
  EXPECT_EQ(std::string(TypeTable[22].name), std::string(32, 'n'));
  EXPECT_EQ(std::string(TypeTable[22].baseName), std::string(34, 'b'));
  // A word longer than a name field matches no name.
  EXPECT_EQ(findType(longName.c_str()), 0);
}

TEST_F(TablesTest, FullTypeTableRefusesWithAMessage) {
  typeCount = kTableSlots;
  std::string out = captureStdout([] { addType("LAST", 4, "", 0); });
  EXPECT_EQ(out, "Table full on line 0: LAST\n");
  EXPECT_EQ(typeCount, kTableSlots);
  EXPECT_EQ(runFailed, 1);
  EXPECT_EQ(TypeTable[kTableSlots].name[0], '\0');
}

TEST_F(TablesTest, SizeOfTypeNameLooksInTypesThenStructures) {
  recordStruct("_POINT", 8);
  EXPECT_EQ(sizeOfTypeName("float"), 8);
  EXPECT_EQ(sizeOfTypeName("PVOID"), 4);
  EXPECT_EQ(sizeOfTypeName("_POINT"), 8);
  std::string out = captureStdout([] { EXPECT_EQ(sizeOfTypeName("struct X"), 0); });
  EXPECT_EQ(out, "Unknown type: struct X\n");
}

TEST_F(TablesTest, FindStructSkipsTheSelectionAndSeesTheSlotBeingParsed) {
  addSelectionName("_FOO");
  int first = recordStruct("_FOO", 12);
  recordStruct("_FOO", 20);
  EXPECT_EQ(findStruct("_FOO x"), first);
  EXPECT_EQ(StructTable[findStruct("_FOO")].size, 12);
  // The structure whose body is being parsed sits at structCount.
  setStructName(StructTable[structCount], "_BAR");
  EXPECT_EQ(findStruct("_BAR"), structCount);
  // An empty word matches the first searched slot with an empty name: here none below,
  // so the free slot after _BAR is not reached.
  EXPECT_EQ(findStruct(" x"), 0);
}

TEST_F(TablesTest, FindStructForTypeResolvesOneStep) {
  int point = recordStruct("_POINT", 8);
  addType("POINT", 8, "_POINT", 0);
  addType("APIRET", 4, "ULONG", 0);
  addType("ALIAS", 8, "POINT", 0);
  struct Case {
    const char* text;
    int slot;
  } cases[] = {
      {"_POINT", point}, {"POINT", point}, {"", 0}, {"ULONG", -1}, {"APIRET", -1},
      {"ALIAS", -1},  // a base name that is itself a type is not followed
      {"NOTHING", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(findStructForType(c.text), c.slot) << c.text;
}

TEST_F(TablesTest, FindStructForTypeExcludesTheSlotAtTheCount) {
  setStructName(StructTable[structCount], "_SELF");
  EXPECT_EQ(findStructForType("_SELF"), -1);
  addSelectionName("_SEL");
  EXPECT_EQ(findStructForType("_SEL"), 1);  // selection slots take part here
}

TEST_F(TablesTest, RecordsSerialiseAtTheirOffsets) {
  MemberEntry member{};
  setField(member.name, "x");
  keepMemberTypeName(member, "LONG");
  member.size = 4;
  member.offset = 0x01020304;
  member.kind = 4;
  member.pointerKind = 3;
  member.pointerDepth = 2;
  member.present = 1;
  unsigned char bytes[kMemberEntryBytes];
  std::memset(bytes, 0xee, sizeof bytes);
  encodeMemberEntry(member, bytes);
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(std::memcmp(bytes + 33, "LONG", 5), 0);
  EXPECT_EQ(getInt32(bytes + 100), 4);
  EXPECT_EQ(bytes[104], 0x04);
  EXPECT_EQ(bytes[107], 0x01);
  EXPECT_EQ(bytes[108], 4);
  EXPECT_EQ(bytes[111], 3);
  EXPECT_EQ(bytes[112], 2);
  EXPECT_EQ(bytes[113], 1);
  for (std::size_t i : {109u, 110u, 114u, 131u}) EXPECT_EQ(bytes[i], 0) << i;

  StructEntry entry{};
  setField(entry.name, "_S");
  entry.size = -2;
  entry.memberCount = 3;
  entry.marker = 1;
  entry.seg16 = 1;
  entry.members = &member;
  unsigned char record[kStructEntryBytes];
  std::memset(record, 0xee, sizeof record);
  encodeStructEntry(entry, record);
  EXPECT_EQ(getInt32(record + 68), -2);
  EXPECT_EQ(record[68], 0xfe);
  EXPECT_EQ(getInt32(record + 72), 3);
  EXPECT_EQ(record[76], 1);
  EXPECT_EQ(record[77], 1);
  for (std::size_t i = 78; i < kStructEntryBytes; ++i) EXPECT_EQ(record[i], 0) << i;
}

}  // namespace
