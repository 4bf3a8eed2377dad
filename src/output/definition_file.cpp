// Writer of the definition file. Every record is serialised explicitly and
// written through an unbuffered stream, so that each write is checked in full.
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/driver.h"
#include "globals.h"
#include "output/output.h"

// Writes length bytes at the current end of outputFile; returns how many of them were stored.
static std::size_t writeBytes(const unsigned char* bytes, std::size_t length) {
  if (outputFile == nullptr) return 0;
  std::size_t stored = std::fwrite(bytes, 1, length, outputFile);
  return std::fflush(outputFile) == 0 ? stored : 0;
}

void beginDefinitionFile() {
  std::setvbuf(outputFile, nullptr, _IONBF, 0);
  std::array<unsigned char, kHeaderBytes> header{};
  if (writeBytes(header.data(), header.size()) != header.size()) {
    std::printf("Failure writing header\n");
    endRun(1);
  }
}

// Sets present, the pointer kind of the options and kind (4 when typeName denotes a structure).
static void finaliseMembers(StructEntry& entry) {
  for (int index = 0; index < entry.memberCount; ++index) {
    MemberEntry& member = entry.members[index];
    member.present = 1;
    if (optionLong && member.pointerKind != 0) member.pointerKind = 2;
    if (option16 && member.pointerKind != 0) member.pointerKind = 3;
    member.kind = findStructForType(member.typeName) >= 0 ? 4 : 1;
  }
}

// Writes the record followed by all its members, in one write; 0 after a
// failure, with the message of the record or of its members, by how far the
// write got (a record that was stored stays in the file without its members).
static int writeRecordAndMembers(const StructEntry& entry) {
  std::vector<unsigned char> bytes(kStructEntryBytes + kMemberEntryBytes * static_cast<std::size_t>(entry.memberCount));
  encodeStructEntry(entry, bytes.data());
  for (int index = 0; index < entry.memberCount; ++index) {
    encodeMemberEntry(entry.members[index], bytes.data() + kStructEntryBytes + kMemberEntryBytes * index);
  }
  std::size_t stored = writeBytes(bytes.data(), bytes.size());
  if (stored == bytes.size()) {
    ++structsWritten;
    return 1;
  }
  if (stored < kStructEntryBytes) {
    std::printf("Failure writing struct %s\n", entry.name);
  } else {
    std::printf("Failure writing members for struct %s\n", entry.name);
  }
  runFailed = 1;
  return 0;
}

void writeStruct(StructEntry& entry) {
  if (entry.size == 0 || entry.memberCount == 0) return;
  if (structCount >= kTableSlots) {
    std::printf("Table full on line %d: %s\n", lineNumber, entry.name);
    runFailed = 1;
    return;
  }
  entry.seg16 = option16 ? 1 : 0;
  entry.marker = 1;
  finaliseMembers(entry);
  if (selectionCount < 2) {
    if (!writeRecordAndMembers(entry)) return;
  } else {
    for (int slot = 1; slot < selectionCount; ++slot) {
      if (std::strcmp(entry.name, StructTable[slot].name) != 0) continue;
      if (!writeRecordAndMembers(entry)) return;
    }
  }
  ++structCount;
}

// Writes TypeTable slots 1 .. typeCount in one write; 1 when all were stored.
static int writeTypeTable() {
  std::vector<unsigned char> types(kTypeEntryBytes * static_cast<std::size_t>(typeCount));
  for (int slot = 1; slot <= typeCount; ++slot) {
    encodeTypeEntry(TypeTable[slot], types.data() + kTypeEntryBytes * (slot - 1));
  }
  return writeBytes(types.data(), types.size()) == types.size();
}

void finishDefinitionFile() {
  std::array<unsigned char, kHeaderBytes> header{};
  // With a selection the header counts the records actually written, so that
  // a reader can walk the file by the header alone.
  putInt32(header.data(), selectionCount < 2 ? structCount - 1 : structsWritten);
  putInt32(header.data() + 4, typeCount - 1);
  if (std::fseek(outputFile, 0, SEEK_SET) != 0) {
    std::printf("Seek Failure in dest header\n");
    endRun(1);
  }
  if (writeBytes(header.data(), header.size()) != header.size()) {
    std::printf("Failure writing header\n");
    endRun(1);
  }
  if (std::fseek(outputFile, 0, SEEK_END) != 0) {
    std::printf("Seek Failure in dest types\n");
    endRun(1);
  }
  if (!writeTypeTable()) {
    std::printf("Failure writing types\n");
    endRun(1);
  }
  FILE* file = outputFile;
  outputFile = nullptr;
  if (std::fclose(file) != 0) {
    std::printf("Failure writing types\n");
    endRun(1);
  }
}
