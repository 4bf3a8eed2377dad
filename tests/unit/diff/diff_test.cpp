// The diff of two definition files: what it reports, as text and JSON, and that it
// finds a difference exactly where the bytes differ.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "diff/diff.h"
#include "sdf/file.h"
#include "sdf/records.h"
#include "tables/tables.h"

namespace {

// The definition file image of a file description, written with the compiler's own record encoders.
std::vector<unsigned char> encodeFile(const SdfFile& file) {
  // The image is laid out in one pass: the header, then each structure entry followed at once by
  // its own member entries, then the type entries. The vector starts as a zeroed header, so any
  // header byte past the two counts stays zero.
  std::vector<unsigned char> bytes(kHeaderBytes, 0);
  // Both counts come from the fields of the description, not from the lengths of its vectors. A
  // caller that changes the vectors must set numStructs and numTypes again first, or the header
  // will disagree with the records behind it.
  putInt32(bytes.data(), file.numStructs);
  putInt32(bytes.data() + 4, file.numTypes);
  // One buffer serves all three encoders, so a member entry has to be at least as long as a
  // structure entry and a type entry. Each insert copies only the length of the record just
  // encoded, which keeps leftovers of a longer one out of the image.
  unsigned char record[kMemberEntryBytes];
  for (const SdfStruct& source : file.structs) {
    // The entry starts zeroed for every record, so nothing of the previous structure can reach the
    // bytes. The property test compares whole images and would take such leftovers for a
    // difference.
    StructEntry entry{};
    setField(entry.name, source.name);
    setField(entry.description, source.description);
    entry.size = source.size;
    entry.memberCount = source.memberCount;
    // The one-byte fields keep only the low eight bits of the description's value; the values used
    // in these tests are small enough to pass unchanged.
    entry.marker = static_cast<uint8_t>(source.marker);
    entry.seg16 = static_cast<uint8_t>(source.seg16);
    encodeStructEntry(entry, record);
    bytes.insert(bytes.end(), record, record + kStructEntryBytes);
    for (const SdfMember& from : source.members) {
      MemberEntry to{};
      setField(to.name, from.name);
      keepMemberTypeName(to, from.typeName);
      to.size = from.size;
      to.offset = from.offset;
      to.kind = static_cast<uint8_t>(from.kind);
      to.pointerKind = static_cast<uint8_t>(from.pointerKind);
      to.pointerDepth = static_cast<uint8_t>(from.pointerDepth);
      to.present = static_cast<uint8_t>(from.present);
      encodeMemberEntry(to, record);
      bytes.insert(bytes.end(), record, record + kMemberEntryBytes);
    }
  }
  for (const SdfType& from : file.types) {
    TypeEntry to{};
    setField(to.name, from.name);
    setField(to.baseName, from.baseName);
    to.size = from.size;
    to.pointerDepth = from.pointerDepth;
    encodeTypeEntry(to, record);
    bytes.insert(bytes.end(), record, record + kTypeEntryBytes);
  }
  // One type entry's length of zeros closes the image. It is not counted in numTypes.
  bytes.insert(bytes.end(), kTypeEntryBytes, 0);
  return bytes;
}

// Both versions begin their type table with these three entries, so type differences between them
// can come only from the entries each one appends.
const std::vector<SdfType> kBaseTypes = {type("USHORT", 2), type("ULONG", 4), type("LONG", 4)};

// Version 1 and 2 of one header: a member inserted into _POINT, WORD widened
// from USHORT to ULONG (which moves the member after a WORD), a structure and
// a type dropped, others added.
SdfFile pointVersion1() {
  std::vector<SdfType> types = kBaseTypes;
  types.push_back(type("WORD", 2, "USHORT"));
  types.push_back(type("POINT", 8, "_POINT"));
  types.push_back(type("OLDTYPE", 4, "ULONG"));
  // cb sits at offset 2, directly behind the two bytes of wKind, which gives _HDR its size of 2 +
  // 4 = 6. Version 2 widens wKind to 4, so cb moves to 4 and the size becomes 8.
  return fileOf({structure("_POINT", 8, {member("x", "LONG", 4, 0), member("y", "LONG", 4, 4)}),
                 structure("_HDR", 6, {member("wKind", "WORD", 2, 0), member("cb", "ULONG", 4, 2)}),
                 structure("_OLD", 4, {member("ul", "ULONG", 4, 0)})},
                types);
}

SdfFile pointVersion2() {
  std::vector<SdfType> types = kBaseTypes;
  types.push_back(type("WORD", 4, "ULONG"));
  types.push_back(type("POINT", 12, "_POINT"));
  types.push_back(type("PPOINT", 4, "", 1));
  // z takes offset 4, where y was, and pushes y to 8. In _HDR the type name of wKind is still
  // WORD, so only its size changes there; the new base shows up at the type WORD itself.
  return fileOf({structure("_POINT", 12, {member("x", "LONG", 4, 0), member("z", "LONG", 4, 4),
                                          member("y", "LONG", 4, 8)}),
                 structure("_HDR", 8, {member("wKind", "WORD", 4, 0), member("cb", "ULONG", 4, 4)}),
                 structure("_NEW", 4, {member("p", "CHAR", 4, 0, 1)})},
                types);
}

TEST(SdfDiffTest, EqualLayoutsGiveNoDifference) {
  SdfFile file = pointVersion1();
  // The same object stands on both sides, so any reported difference would come from the
  // comparison itself. Equality has to show in three ways: the predicate, an empty text, and JSON
  // that still carries both arrays, empty.
  SdfDiff diff = diffSdf(file, file);
  EXPECT_TRUE(sdfLayoutsEqual(diff));
  EXPECT_EQ(formatDiffText(diff), "");
  EXPECT_EQ(formatDiffJson(diff), "{\"equal\": true, \"structs\": [],\n \"types\": []}\n");
}

TEST(SdfDiffTest, MarksOfTheOptionsAreDifferences) {
  // What /16 and /l change: the seg16 flag and the pointer kinds.
  SdfFile oldFile = pointVersion1();
  // Starting from a copy makes the three assignments below the only differences, so the expected
  // text can be complete: y, _HDR, _OLD and the types must not appear in it.
  SdfFile newFile = oldFile;
  newFile.structs[0].seg16 = 1;
  newFile.structs[0].members[0].kind = 4;
  newFile.structs[0].members[0].pointerKind = 3;
  SdfDiff diff = diffSdf(oldFile, newFile);
  EXPECT_FALSE(sdfLayoutsEqual(diff));
  EXPECT_EQ(formatDiffText(diff),
            "~ struct \"_POINT\" seg16 0 -> 1\n"
            "~   member \"x\" kind 1 -> 4 pointerKind 0 -> 3\n");
}

TEST(SdfDiffTest, OrderOfTheRecordsIsADifference) {
  // Two members of a union trade places; a record added in front moves
  // nothing; two types that trade slots are no difference (the order of the
  // type table is no layout).
  SdfFile oldFile = fileOf({structure("_U", 4, {member("a", "ULONG", 4, 0), member("b", "USHORT", 2, 0)})},
                           {type("A", 4), type("B", 2)});
  // Both members of _U lie at offset 0 and keep their size and type, so their order is all that
  // tells the two versions apart. Positions count from 1 within the structure: a goes from 1 to 2
  // and b from 2 to 1. _U itself becomes the second structure, yet gets no position entry.
  SdfFile newFile = fileOf({structure("_NEW", 1, {member("c", "CHAR", 1, 0)}),
                            structure("_U", 4, {member("b", "USHORT", 2, 0), member("a", "ULONG", 4, 0)})},
                           {type("B", 2), type("A", 4)});
  // Records are listed in the order of the new file, which is why _NEW comes before _U and b
  // before a.
  EXPECT_EQ(formatDiffText(diffSdf(oldFile, newFile)),
            "+ struct \"_NEW\" size 1 members 1\n"
            "+   member \"c\" offset 0 (0x0) size 1 type \"CHAR\" pointerDepth 0\n"
            "~ struct \"_U\"\n"
            "~   member \"b\" position 2 -> 1\n"
            "~   member \"a\" position 1 -> 2\n");
}

// Padding members are the target's gaps, not data: a gap that grows, shrinks,
// appears or is numbered anew is a change of the members around it (or of the
// size), never a member of its own, and is not counted as a member.
TEST(SdfDiffTest, PaddingIsNoMember) {
  const std::vector<SdfType> types = {type("UCHAR", 1), type("SHORT", 2), type("LONG", 4)};
  // Each case is a whole structure before and after, with the complete text expected, so a stray
  // line about a __vx_pad member fails the test. In the third case the raw member records go from
  // 3 to 4, but the expected count goes from 2 to 3 because the padding record is left out on both
  // sides. In the last, the size falls from 4 + 1 + 3 = 8 to 4 + 1 + 1 = 6 with no member line at
  // all.
  struct Case {
    const char* what;
    SdfStruct oldRecord;
    SdfStruct newRecord;
    const char* expected;
  } cases[] = {
      {"a gap that grows moves the member after it",
       structure("_S", 4, {member("a", "UCHAR", 1, 0), member("__vx_pad1", "UCHAR", 1, 1), member("s", "SHORT", 2, 2)}),
       structure("_S", 8, {member("a", "UCHAR", 1, 0), member("__vx_pad1", "UCHAR", 3, 1), member("s", "LONG", 4, 4)}),
       "~ struct \"_S\" size 4 -> 8\n"
       "~   member \"s\" offset 2 (0x2) -> 4 (0x4) size 2 -> 4 type \"SHORT\" -> \"LONG\"\n"},
      {"a gap that appears (packed to the target's layout)",
       structure("_S", 5, {member("a", "UCHAR", 1, 0), member("l", "LONG", 4, 1)}),
       structure("_S", 8, {member("a", "UCHAR", 1, 0), member("__vx_pad1", "UCHAR", 3, 1), member("l", "LONG", 4, 4)}),
       "~ struct \"_S\" size 5 -> 8\n"
       "~   member \"l\" offset 1 (0x1) -> 4 (0x4)\n"},
      {"gaps numbered anew around an inserted member",
       structure("_S", 8, {member("a", "UCHAR", 1, 0), member("__vx_pad1", "UCHAR", 3, 1), member("l", "LONG", 4, 4)}),
       structure("_S", 8, {member("a", "UCHAR", 1, 0), member("__vx_pad1", "UCHAR", 1, 1), member("s", "SHORT", 2, 2),
                           member("l", "LONG", 4, 4)}),
       "~ struct \"_S\" members 2 -> 3\n"
       "+   member \"s\" offset 2 (0x2) size 2 type \"SHORT\" pointerDepth 0\n"},
      {"tail padding that shrinks is the size alone",
       structure("_S", 8, {member("l", "LONG", 4, 0), member("a", "UCHAR", 1, 4), member("__vx_pad1", "UCHAR", 3, 5)}),
       structure("_S", 6, {member("l", "LONG", 4, 0), member("a", "UCHAR", 1, 4), member("__vx_pad1", "UCHAR", 1, 5)}),
       "~ struct \"_S\" size 8 -> 6\n"},
  };
  for (const Case& test : cases) {
    SdfFile oldFile = derivedFileOf({test.oldRecord}, types);
    SdfFile newFile = derivedFileOf({test.newRecord}, types);
    // The case's description goes into the failure message, since all cases share this one check.
    EXPECT_EQ(formatDiffText(diffSdf(oldFile, newFile)), test.expected) << test.what;
  }
}

// A member inserted into one structure brings its type into the type table
// before others: the types that move are no difference.
TEST(SdfDiffTest, TypesMovedByAnInsertedMemberAreNoDifference) {
  SdfFile oldFile = derivedFileOf({structure("_A", 4, {member("l", "__int32_t", 4, 0)}),
                                   structure("_B", 2, {member("s", "__int16_t", 2, 0)})},
                                  {type("LONG", 4), type("SHORT", 2), type("__int32_t", 4, "LONG"),
                                   type("__int16_t", 2, "SHORT")});
  // _A gains s behind l, growing from 4 to 4 + 2 = 6, and the last two type entries trade places.
  // _B is the same on both sides, so the expected text holds _A and its new member only.
  SdfFile newFile = derivedFileOf({structure("_A", 6, {member("l", "__int32_t", 4, 0), member("s", "__int16_t", 2, 4)}),
                                   structure("_B", 2, {member("s", "__int16_t", 2, 0)})},
                                  {type("LONG", 4), type("SHORT", 2), type("__int16_t", 2, "SHORT"),
                                   type("__int32_t", 4, "LONG")});
  EXPECT_EQ(formatDiffText(diffSdf(oldFile, newFile)),
            "~ struct \"_A\" size 4 -> 6 members 1 -> 2\n"
            "+   member \"s\" offset 4 (0x4) size 2 type \"__int16_t\" pointerDepth 0\n");
}

TEST(SdfDiffTest, InsertedMemberAndWidenedTypeAsText) {
  SdfDiff diff = diffSdf(pointVersion1(), pointVersion2());
  EXPECT_FALSE(sdfLayoutsEqual(diff));
  // Changed and added records come first, in the order of the new file, and removed ones follow:
  // _OLD after _NEW, OLDTYPE after PPOINT. y goes from second to third member without a position
  // entry, because an insertion in front of a member does not count as a move; only its offset is
  // reported.
  EXPECT_EQ(formatDiffText(diff),
            "~ struct \"_POINT\" size 8 -> 12 members 2 -> 3\n"
            "+   member \"z\" offset 4 (0x4) size 4 type \"LONG\" pointerDepth 0\n"
            "~   member \"y\" offset 4 (0x4) -> 8 (0x8)\n"
            "~ struct \"_HDR\" size 6 -> 8\n"
            "~   member \"wKind\" size 2 -> 4\n"
            "~   member \"cb\" offset 2 (0x2) -> 4 (0x4)\n"
            "+ struct \"_NEW\" size 4 members 1\n"
            "+   member \"p\" offset 0 (0x0) size 4 type \"CHAR\" pointerDepth 1\n"
            "- struct \"_OLD\" size 4 members 1\n"
            "-   member \"ul\" offset 0 (0x0) size 4 type \"ULONG\" pointerDepth 0\n"
            "~ type \"WORD\" size 2 -> 4 base \"USHORT\" -> \"ULONG\"\n"
            "~ type \"POINT\" size 8 -> 12\n"
            "+ type \"PPOINT\" size 4 base \"\" pointerDepth 1\n"
            "- type \"OLDTYPE\" size 4 base \"ULONG\" pointerDepth 0\n");
}

TEST(SdfDiffTest, JsonCarriesOldAndNewValuesAndWholeRecords) {
  SdfFile oldFile = fileOf({structure("_A", 4, {member("a", "ULONG", 4, 0)})}, {type("T", 2, "USHORT")});
  // The last argument of a gives it pointer depth 1, and the expected JSON shows the pointer kind
  // going from 0 to 1 with it. _B has no members, which covers the empty member array of an added
  // structure.
  SdfFile newFile = fileOf({structure("_A", 4, {member("a", "LONG", 4, 0, 1)}), structure("_B", 1, {})},
                           {type("T", 2, "SHORT")});
  // A changed record lists only the fields that differ, each with its old and new value, while an
  // added one carries all its fields under "new". _A has empty "fields" because the change lies in
  // its member alone. The occurrence number is written even where a name appears once, unlike in
  // the text form.
  EXPECT_EQ(formatDiffJson(diffSdf(oldFile, newFile)),
            "{\"equal\": false, \"structs\": [\n"
            "  {\"change\": \"changed\", \"name\": \"_A\", \"occurrence\": 1, \"fields\": {}, \"members\": [\n"
            "    {\"change\": \"changed\", \"name\": \"a\", \"occurrence\": 1, \"fields\": "
            "{\"typeName\": {\"old\": \"ULONG\", \"new\": \"LONG\"}, \"pointerDepth\": {\"old\": 0, \"new\": 1}, "
            "\"pointerKind\": {\"old\": 0, \"new\": 1}}}]},\n"
            "  {\"change\": \"added\", \"name\": \"_B\", \"occurrence\": 1, \"new\": {\"name\": \"_B\", "
            "\"description\": \"\", \"size\": 1, \"memberCount\": 0, \"marker\": 1, \"seg16\": 0, \"members\": []}}],\n"
            " \"types\": [\n"
            "  {\"change\": \"changed\", \"name\": \"T\", \"occurrence\": 1, \"fields\": "
            "{\"baseName\": {\"old\": \"USHORT\", \"new\": \"SHORT\"}}}]}\n");
}

// The facts derived from the records are fields of the diff: a bit position,
// an element count, the union mark.
TEST(SdfDiffTest, DerivedFactsAreDifferences) {
  const std::vector<SdfType> types = {type("USHORT", 2), type("ULONG", 4)};
  SdfFile oldFile = derivedFileOf({structure("_F", 6, {member("a : 3", "USHORT", 2, 0), member("b : 5", "USHORT", 2, 0),
                                              member("aul", "ULONG", 4, 2)}),
                             structure("_S", 4, {member("x", "USHORT", 2, 0), member("y", "USHORT", 2, 2)})},
                            types);
  // The width is part of a bit field's name, so a : 3 and a : 4 do not match and are reported as
  // one removed and one added. b : 5 does match and starts one bit later, at 4 instead of 3. aul
  // grows to 12 bytes of a 4-byte type, 12 / 4 = 3 elements, where a single ULONG counts as 0 and
  // not 1. In _S, y moves to offset 0 beside x, which turns the union mark on.
  SdfFile newFile = derivedFileOf({structure("_F", 14, {member("a : 4", "USHORT", 2, 0), member("b : 5", "USHORT", 2, 0),
                                               member("aul", "ULONG", 12, 2)}),
                             structure("_S", 2, {member("x", "USHORT", 2, 0), member("y", "USHORT", 2, 0)})},
                            types);
  EXPECT_EQ(formatDiffText(diffSdf(oldFile, newFile)),
            "~ struct \"_F\" size 6 -> 14\n"
            "+   member \"a : 4\" offset 0 (0x0) size 2 type \"USHORT\" pointerDepth 0\n"
            "~   member \"b : 5\" bit 3 -> 4\n"
            "~   member \"aul\" size 4 -> 12 elements 0 -> 3\n"
            "-   member \"a : 3\" offset 0 (0x0) size 2 type \"USHORT\" pointerDepth 0\n"
            "~ struct \"_S\" size 4 -> 2 union 0 -> 1\n"
            "~   member \"y\" offset 2 (0x2) -> 0 (0x0)\n");
}

TEST(SdfDiffTest, RecordsOfOneNameMatchInTheirOrder) {
  // The second _S (a structure selected twice, or two of one name) grows; the
  // member "a" given twice in one body matches its own second occurrence.
  SdfStruct first = structure("_S", 4, {member("a", "ULONG", 4, 0)});
  SdfFile oldFile = fileOf({first, structure("_S", 8, {member("a", "ULONG", 4, 0), member("a", "ULONG", 4, 4)})}, {});
  // The nth record of a name is compared with the nth of that name on the other side. The first _S
  // is the same in both files, the second keeps its size of 8 and differs only in the type of its
  // second a, and the third has no partner, so it is added.
  SdfFile newFile = fileOf({first, structure("_S", 8, {member("a", "ULONG", 4, 0), member("a", "LONG", 4, 4)}),
                            first},
                           {});
  // The text gives the occurrence number only from the second on: the lone a of the third _S is
  // printed without one.
  EXPECT_EQ(formatDiffText(diffSdf(oldFile, newFile)),
            "~ struct \"_S\" #2\n"
            "~   member \"a\" #2 type \"ULONG\" -> \"LONG\"\n"
            "+ struct \"_S\" #3 size 4 members 1\n"
            "+   member \"a\" offset 0 (0x0) size 4 type \"ULONG\" pointerDepth 0\n");
}

TEST(SdfDiffTest, ReadsFilesWrittenByTheRecordEncoders) {
  SdfFile oldFile;
  SdfFile newFile;
  // parseSdf returns an empty string on success. The assertion ends the test on any other result,
  // so the comparison below never runs on a file that failed to read.
  ASSERT_EQ(parseSdf(encodeFile(pointVersion1()), oldFile), "");
  ASSERT_EQ(parseSdf(encodeFile(pointVersion2()), newFile), "");
  // The expected text is the diff of the same descriptions taken directly, so writing and reading
  // them back must neither hide a difference nor add one.
  EXPECT_EQ(formatDiffText(diffSdf(oldFile, newFile)), formatDiffText(diffSdf(pointVersion1(), pointVersion2())));
}

// Generated definition files for the diff's property test.
// Small value ranges, so that generated files often share names and values.
struct Generator {
  // Every draw advances this one engine, so adding, removing or reordering a draw anywhere changes
  // all files generated after it.
  std::mt19937 random;

  // Gives 0 to bound - 1. The bound must be at least 1, because the distribution needs a range
  // that is not empty; hence the checks for empty vectors before an index is drawn in mutate.
  int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); }
  // There are only four names, a to d, and up to three records in a list, so repeated names are
  // common and matching by occurrence gets exercised.
  std::string name() { return std::string(1, static_cast<char>('a' + below(4))); }

  SdfMember member() {
    SdfMember record;
    record.name = name();
    record.typeName = below(2) ? "ULONG" : "CHAR";
    record.size = below(3);
    record.offset = below(3);
    record.kind = below(2) ? 1 : 4;
    record.pointerKind = below(4);
    record.pointerDepth = below(2);
    record.present = below(2);
    return record;
  }

  SdfStruct structure() {
    SdfStruct record;
    record.name = name();
    record.description = below(4) ? "" : "d";
    record.size = below(3);
    record.marker = below(2);
    record.seg16 = below(2);
    // The count is drawn once, in the loop's initialiser, and gives 0 to 3 members.
    for (int count = below(4); count > 0; --count) record.members.push_back(member());
    // encodeFile writes memberCount as it stands, so it has to equal the number of members that
    // follow the structure.
    record.memberCount = static_cast<int32_t>(record.members.size());
    return record;
  }

  SdfType type() {
    SdfType record;
    record.name = name();
    record.baseName = below(2) ? "" : "b";
    record.size = below(3);
    record.pointerDepth = below(2);
    return record;
  }

  // Leaves numStructs and numTypes unset; the property test fills them in once the file has its
  // final number of records.
  SdfFile file() {
    SdfFile result;
    for (int count = below(4); count > 0; --count) result.structs.push_back(structure());
    for (int count = below(4); count > 0; --count) result.types.push_back(type());
    return result;
  }

  // One small change, or none: a field set anew, a record added, removed or
  // swapped with its neighbour.
  void mutate(SdfFile& file) {
    // Draws 0 to 5 pick a change and 6 picks none. A change may also leave the file as it was,
    // when its vector is empty or the new record happens to equal the old one, so the caller
    // compares bytes instead of assuming a difference.
    switch (below(7)) {
      case 0:
        if (!file.structs.empty()) file.structs[below(static_cast<int>(file.structs.size()))] = structure();
        break;
      case 1:
        if (!file.structs.empty()) {
          SdfStruct& record = file.structs[below(static_cast<int>(file.structs.size()))];
          if (!record.members.empty()) record.members[below(static_cast<int>(record.members.size()))] = member();
        }
        break;
      case 2:
        // Types are replaced or removed here but never swapped. Two swapped types would change the
        // bytes while the diff reports nothing, and the property under test would no longer hold.
        if (!file.types.empty()) file.types[below(static_cast<int>(file.types.size()))] = type();
        break;
      case 3:
        // The + 1 allows an insertion behind the last structure and also keeps the bound at 1 when
        // there are none yet.
        file.structs.insert(file.structs.begin() + below(static_cast<int>(file.structs.size()) + 1), structure());
        break;
      case 4:
        if (!file.types.empty()) file.types.erase(file.types.begin() + below(static_cast<int>(file.types.size())));
        break;
      case 5:
        if (file.structs.size() >= 2) std::swap(file.structs[0], file.structs[1]);
        // Looks at the structure in front after the swap above, so one call can change both the
        // order of the structures and the order of members inside the first.
        if (!file.structs.empty() && file.structs[0].members.size() >= 2) {
          std::swap(file.structs[0].members[0], file.structs[0].members[1]);
        }
        break;
      default:
        break;
    }
    for (SdfStruct& record : file.structs) record.memberCount = static_cast<int32_t>(record.members.size());
  }
};

// Over many pairs of generated files, the diff finds them equal exactly when
// they are the same bytes (the generated files hold no padding members, and
// their changes move no type).
TEST(SdfDiffPropertyTest, EqualExactlyWhenTheBytesAreEqual) {
  // The fixed seed repeats the same pairs on every run with one standard library. Another library
  // may map the engine's output to ranges differently and so generate other files.
  Generator generator{std::mt19937(15)};
  // Counts the pairs with equal bytes, so that the bounds at the end can catch a generator that
  // yields almost only one outcome. The draw that changes nothing should by itself give about 5000
  // / 7, roughly 714 equal pairs.
  int equalPairs = 0;
  for (int pair = 0; pair < 5000; ++pair) {
    SdfFile oldFile = generator.file();
    SdfFile newFile = oldFile;
    generator.mutate(newFile);
    // The counts are set after mutate, which can add or remove records, and before encodeFile,
    // which copies them into the header.
    oldFile.numStructs = static_cast<int32_t>(oldFile.structs.size());
    oldFile.numTypes = static_cast<int32_t>(oldFile.types.size());
    newFile.numStructs = static_cast<int32_t>(newFile.structs.size());
    newFile.numTypes = static_cast<int32_t>(newFile.types.size());
    std::vector<unsigned char> oldBytes = encodeFile(oldFile);
    std::vector<unsigned char> newBytes = encodeFile(newFile);
    SdfFile oldRead;
    SdfFile newRead;
    ASSERT_EQ(parseSdf(oldBytes, oldRead), "");
    ASSERT_EQ(parseSdf(newBytes, newRead), "");
    // The diff works on the files as read back from the bytes, so both sides of the comparison
    // below rest on the same two images.
    SdfDiff diff = diffSdf(oldRead, newRead);
    bool same = oldBytes == newBytes;
    equalPairs += same;
    // Stops at the first pair that disagrees and prints both files and the diff, which is enough
    // to rebuild the pair as a test of its own.
    ASSERT_EQ(sdfLayoutsEqual(diff), same) << "pair " << pair << ":\n" << formatSdfText(oldRead) << "--\n"
                                           << formatSdfText(newRead) << "diff:\n" << formatDiffText(diff);
  }
  // Both outcomes were tried many times.
  EXPECT_GT(equalPairs, 500);
  EXPECT_LT(equalPairs, 4500);
}

}  // namespace
