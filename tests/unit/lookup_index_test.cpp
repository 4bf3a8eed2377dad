// The name index behind the lookups must answer exactly what a plain scan of
// the slots in increasing order answers, whatever the tables went through.
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/text.h"

namespace {

// The lookups as plain scans, in the slot ranges the tables define.
int scanFindType(std::string_view word) {
  if (word.empty()) return 0;
  for (int slot = 1; slot < typeCount; ++slot) {
    if (word == TypeTable[slot].name) return slot;
  }
  return 0;
}

int scanFindStruct(std::string_view word) {
  for (int slot = selectionCount; slot <= structCount; ++slot) {
    if (word == StructTable[slot].name) return slot;
  }
  return 0;
}

int scanStructBelowCount(std::string_view text) {
  for (int slot = 0; slot < structCount; ++slot) {
    if (text == StructTable[slot].name) return slot;
  }
  return -1;
}

int scanFindStructForType(std::string_view text) {
  int structure = scanStructBelowCount(text);
  if (structure >= 0) return structure;
  for (int slot = 0; slot < typeCount; ++slot) {
    if (text != TypeTable[slot].name) continue;
    if (TypeTable[slot].baseName[0] == '\0') return -1;
    return scanStructBelowCount(TypeTable[slot].baseName);
  }
  return -1;
}

class LookupIndexTest : public testing::Test {
 protected:
  void SetUp() override { freshTables(); }
  void TearDown() override { resetGlobals(); }

  void expectSameAnswers(const std::vector<std::string>& probes, const std::string& where) {
    for (const std::string& probe : probes) {
      std::string_view word = firstWord(probe.c_str());
      ASSERT_EQ(findType(probe.c_str()), scanFindType(word)) << where << " findType \"" << probe << '"';
      ASSERT_EQ(findStruct(probe.c_str()), scanFindStruct(word)) << where << " findStruct \"" << probe << '"';
      ASSERT_EQ(findStructForType(probe.c_str()), scanFindStructForType(probe))
          << where << " findStructForType \"" << probe << '"';
    }
  }
};

TEST_F(LookupIndexTest, SlotRulesAfterRenamesAndReuse) {
  // A record named at the free slot, not accepted, then the slot reused under another name.
  placeStructTag("_OLD");
  EXPECT_EQ(findStruct("_OLD"), 1);
  placeStructTag("_NEW");
  EXPECT_EQ(findStruct("_OLD"), 0);
  EXPECT_EQ(findStruct("_NEW"), 1);
  // Accepted, then renamed below the count (an untagged record named by its declarator list).
  ++structCount;
  setStructName(StructTable[1], "DATA");
  EXPECT_EQ(findStruct("_NEW"), 0);
  EXPECT_EQ(findStruct("DATA"), 1);
  EXPECT_EQ(findStructForType("DATA"), 1);
  // Two slots of one name: the lower wins, and renaming it uncovers the higher.
  placeStructTag("DATA");
  ++structCount;
  EXPECT_EQ(findStruct("DATA"), 1);
  setStructName(StructTable[1], "{");
  EXPECT_EQ(findStruct("DATA"), 2);
  // A nested record is no slot: naming it changes no lookup.
  StructEntry nested{};
  setStructName(nested, "DATA");
  EXPECT_EQ(findStruct("DATA"), 2);
}

TEST_F(LookupIndexTest, RandomHistoriesAnswerAsThePlainScan) {
  std::mt19937 random(20261222);
  // ABCDE, AXCYE and AQCZE share their length and first, middle and last
  // bytes, and so the type slot kept for a word (foundTypes).
  const std::vector<std::string> names = {"A",     "B",     "AB",    "{",   "{ x", "", "int", "ULONG", std::string(32, 'L'),
                                          std::string(33, 'L'), "ABCDE", "AXCYE", "AQCZE"};
  std::vector<std::string> probes = names;
  for (const std::string& name : names) {
    probes.push_back(name + " x");
    probes.push_back(" " + name);
  }
  auto pick = [&] { return names[random() % names.size()]; };
  for (int history = 0; history < 60; ++history) {
    freshTables();
    int selections = static_cast<int>(random() % 3);
    for (int i = 0; i < selections; ++i) {
      setStructName(StructTable[structCount], pick());
      ++structCount;
    }
    selectionCount = structCount;
    for (int step = 0; step < 150; ++step) {
      switch (random() % 5) {
        case 0:
          addType(pick().c_str(), 4, pick().c_str(), 0);
          break;
        case 1:
          placeStructTag(pick());
          break;
        case 2:
          if (structCount < 60) ++structCount;  // the record at the count is accepted
          break;
        case 3:  // a record below the count or at it takes a name from its declarator list
          setStructName(StructTable[selectionCount + random() % (structCount - selectionCount + 1)], pick());
          break;
        default:
          expectSameAnswers(probes, "history " + std::to_string(history) + " step " + std::to_string(step));
          break;
      }
      if (HasFatalFailure()) return;
    }
    expectSameAnswers(probes, "end of history " + std::to_string(history));
    if (HasFatalFailure()) return;
  }
}

// Thousands of slots share one name, as when one tag is defined again and
// again: the lowest slot at or above each bound is found while slots join at
// the top, leave from the top (a definition renamed before it is accepted),
// and leave or join in the middle (records below the count renamed).
TEST_F(LookupIndexTest, OneNameHeldByThousandsOfSlots) {
  for (int selection = 0; selection < 3; ++selection) {
    setStructName(StructTable[structCount], selection == 1 ? "T" : "S");
    ++structCount;
  }
  selectionCount = structCount;
  const std::vector<std::string> probes = {"S", "T", "U", "S x"};
  for (int record = 0; record < 3000; ++record) {
    placeStructTag("S");
    ++structCount;
    placeStructTag("S");  // an empty definition: named, never accepted, renamed by the next
    placeStructTag(record % 2 == 0 ? "T" : "S");
  }
  expectSameAnswers(probes, "after 3000 records of S");
  std::mt19937 random(20261225);
  for (int step = 0; step < 400; ++step) {
    int slot = 1 + static_cast<int>(random() % static_cast<unsigned>(structCount));
    setStructName(StructTable[slot], step % 3 == 0 ? "U" : step % 3 == 1 ? "S" : "T");
    if (step % 50 == 0) expectSameAnswers(probes, "rename " + std::to_string(step));
    if (HasFatalFailure()) return;
  }
  expectSameAnswers(probes, "after the renames");
}

// Every definition names the free slot, most are never accepted: the names
// that no slot holds any more must not fill the index.
TEST_F(LookupIndexTest, ManyNamesPassingThroughTheFreeSlot) {
  std::vector<std::string> probes = {"N0", "N99", "N100", "N59999", "N60000", "N123456"};
  for (int step = 0; step < 60000; ++step) {
    placeStructTag("N" + std::to_string(step));
    if (step % 100 == 0) ++structCount;
    if (step % 7919 == 0) probes.push_back("N" + std::to_string(step + 1));
  }
  expectSameAnswers(probes, "after 60000 names");
  EXPECT_EQ(findStruct("N59900"), structCount - 1);
  EXPECT_EQ(findStruct("N59999"), structCount);
  EXPECT_LT(structSlotsByName.bucketsUsed, kIndexBuckets / 2);
}

// Fills the body of entry to count members named "body.index" and makes it a
// range. Every byte of each record is written first, as a body that used the
// window before leaves them: a record handed out must be cleared whole.
void fillBody(StructEntry& entry, int body, int count) {
  entry.members = obtainMemberArray();
  ASSERT_NE(entry.members, nullptr);
  static const MemberEntry cleared{};  // static: its padding is zero too
  for (int index = 0; index < count; ++index) {
    MemberEntry* member = nextMemberRecord(entry);
    ASSERT_NE(member, nullptr) << index;
    // Every byte up to the type name, which is the empty text.
    ASSERT_EQ(std::memcmp(member, &cleared, offsetof(MemberEntry, typeName)), 0) << "body " << body << " record " << index;
    ASSERT_STREQ(member->typeName, "") << "body " << body << " record " << index;
    std::memset(static_cast<void*>(member), 0x5a, sizeof *member);
    setField(member->name, std::to_string(body) + "." + std::to_string(index));
    member->size = index;
    ++entry.memberCount;
  }
  ASSERT_EQ(fitMemberArray(entry), 1);
}

// Outermost bodies of the full kMemberSlots members, more than one arena chunk
// holds, each followed by a nested body: every range keeps its records.
TEST_F(LookupIndexTest, MemberRangesKeepTheirRecordsAcrossChunksAndNestedBodies) {
  std::vector<StructEntry*> bodies;
  for (int body = 0; body < 90; ++body) {
    StructEntry& entry = StructTable[1 + body];
    setStructName(entry, "_S" + std::to_string(body));
    fillBody(entry, body, kMemberSlots);
    if (HasFatalFailure()) return;
    EXPECT_EQ(nextMemberRecord(entry), nullptr);
    bodies.push_back(&entry);
    ++aggregateDepth;
    StructEntry nested{};
    fillBody(nested, -body, 3);
    --aggregateDepth;
    if (HasFatalFailure()) return;
    EXPECT_EQ(nested.members, memberWindows[1].data()) << "a nested record keeps its window";
  }
  for (int body = 0; body < 90; ++body) {
    for (int index = 0; index < kMemberSlots; index += 97) {
      ASSERT_EQ(std::string(bodies[body]->members[index].name), std::to_string(body) + "." + std::to_string(index));
      ASSERT_EQ(bodies[body]->members[index].size, index);
    }
  }
}

}  // namespace
