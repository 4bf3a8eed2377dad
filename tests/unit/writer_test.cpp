// The struct writer: marking of records, the selection filter, acceptance of
// slots and the header counts, on records built here.
#include <unistd.h>

#include <vector>

#include "output/output.h"
#include "test_support.h"

namespace {

class WriterTest : public testing::Test {
 protected:
  void SetUp() override {
    freshTables();
    openScratchOutput();
    beginDefinitionFile();
  }
  void TearDown() override { resetGlobals(); }

  // Fills the slot at structCount with a structure of one plain and one pointer member.
  StructEntry& buildStruct(const char* name, const char* memberType = "ULONG") {
    StructEntry& entry = placeStructTag(name);
    entry.members = obtainMemberArray();
    nextMemberRecord(entry);  // zeroes the records, as the body parser has them
    ++entry.memberCount;
    nextMemberRecord(entry);
    setField(entry.members[0].name, "a");
    keepMemberTypeName(entry.members[0], memberType);
    entry.members[0].size = 4;
    setField(entry.members[1].name, "p");
    keepMemberTypeName(entry.members[1], "char");
    entry.members[1].size = 4;
    entry.members[1].offset = 4;
    entry.members[1].pointerKind = 1;
    entry.members[1].pointerDepth = 1;
    entry.memberCount = 2;
    entry.size = 8;
    fitMemberArray(entry);
    return entry;
  }

  void selectName(const char* name) {
    setStructName(StructTable[structCount], name);
    ++structCount;
    selectionCount = structCount;
  }

  // Number of structure records in the bytes written after the header.
  std::size_t recordBytes() { return scratchOutputBytes().size() - kHeaderBytes; }
};

TEST_F(WriterTest, MarksRecordAndMembers) {
  struct Case {
    int optionL, option16Flag;
    uint8_t pointerKind, seg16;
  } cases[] = {{0, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 3, 1}, {1, 1, 3, 1}};
  for (const Case& c : cases) {
    optionLong = c.optionL;
    option16 = c.option16Flag;
    StructEntry& entry = buildStruct("_S");
    writeStruct(entry);
    EXPECT_EQ(entry.marker, 1);
    EXPECT_EQ(entry.seg16, c.seg16);
    EXPECT_EQ(entry.members[0].pointerKind, 0);
    EXPECT_EQ(entry.members[1].pointerKind, c.pointerKind);
    EXPECT_EQ(entry.members[0].present, 1);
    EXPECT_EQ(entry.members[1].present, 1);
    EXPECT_EQ(entry.members[0].kind, 1);
  }
  EXPECT_EQ(structCount, 5);
  EXPECT_EQ(recordBytes(), 4 * (kStructEntryBytes + 2 * kMemberEntryBytes));
}

TEST_F(WriterTest, KindFourForMembersNamingAStructure) {
  StructEntry& point = buildStruct("_POINT");
  writeStruct(point);
  addType("POINT", 8, "_POINT", 0);
  StructEntry& direct = buildStruct("_A", "_POINT");
  writeStruct(direct);
  EXPECT_EQ(direct.members[0].kind, 4);
  StructEntry& viaType = buildStruct("_B", "POINT");
  writeStruct(viaType);
  EXPECT_EQ(viaType.members[0].kind, 4);
  // The structure being written is at structCount and does not count.
  StructEntry& self = buildStruct("_SELF", "_SELF");
  writeStruct(self);
  EXPECT_EQ(self.members[0].kind, 1);
}

TEST_F(WriterTest, EmptyRecordIsNotAccepted) {
  StructEntry& noMembers = buildStruct("_E");
  noMembers.memberCount = 0;
  writeStruct(noMembers);
  StructEntry& noSize = buildStruct("_Z");
  noSize.size = 0;
  writeStruct(noSize);
  EXPECT_EQ(structCount, 1);
  EXPECT_EQ(noSize.marker, 0);
  EXPECT_EQ(recordBytes(), 0u);
}

TEST_F(WriterTest, SelectionWritesMatchesOnlyAndTwiceWhenNamedTwice) {
  selectName("_B");
  selectName("_B");
  writeStruct(buildStruct("_A"));
  writeStruct(buildStruct("_B"));
  EXPECT_EQ(structCount, 5);  // two selections and both structures accepted
  std::string bytes = scratchOutputBytes();
  std::size_t pair = kStructEntryBytes + 2 * kMemberEntryBytes;
  ASSERT_EQ(bytes.size(), kHeaderBytes + 2 * pair);
  EXPECT_EQ(std::string(bytes.c_str() + kHeaderBytes), "_B");
  EXPECT_EQ(std::string(bytes.c_str() + kHeaderBytes + pair), "_B");
  finishDefinitionFile();
}

TEST_F(WriterTest, HeaderCountsWrittenRecordsUnderASelection) {
  selectName("_B");
  writeStruct(buildStruct("_A"));
  writeStruct(buildStruct("_B"));
  FILE* file = outputFile;
  // finishDefinitionFile closes the stream; keep a duplicate to read it back.
  FILE* copy = fdopen(dup(fileno(file)), "rb");
  finishDefinitionFile();
  unsigned char header[kHeaderBytes];
  std::rewind(copy);
  ASSERT_EQ(std::fread(header, 1, sizeof header, copy), sizeof header);
  std::fclose(copy);
  EXPECT_EQ(getInt32(header), 1);
  EXPECT_EQ(getInt32(header + 4), 21);
}

TEST_F(WriterTest, FullStructTableRefusesTheRecord) {
  structCount = kTableSlots;
  StructEntry& entry = buildStruct("_LAST");
  std::string out = captureStdout([&] { writeStruct(entry); });
  EXPECT_EQ(out, "Table full on line 0: _LAST\n");
  EXPECT_EQ(structCount, kTableSlots);
  EXPECT_EQ(runFailed, 1);
  EXPECT_EQ(recordBytes(), 0u);
}

}  // namespace
