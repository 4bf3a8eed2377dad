// Writer of the definition file. The placeholder header goes out at once; the
// structure records collect in one output buffer that is flushed when full and
// at the end, before the header is rewritten. Every flush is checked in full,
// and a flush that fails reports each structure whose bytes it did not store.
#include <array>
#include <cstdio>
#include <cstring>

#include "globals.h"
#include "output/output.h"
#include "run/run.h"

namespace {

// Writes length bytes at the current end of outputFile; returns how many of them were stored.
std::size_t writeBytes(const unsigned char* bytes, std::size_t length) {
  if (outputFile == nullptr) return 0;
  std::size_t stored = std::fwrite(bytes, 1, length, outputFile);
  return std::fflush(outputFile) == 0 ? stored : 0;
}

// Writes the buffered bytes and empties the buffer; returns how many of them were stored.
std::size_t storeBuffer() {
  std::size_t stored = outputFill == 0 ? 0 : writeBytes(outputBuffer.data(), outputFill);
  outputFill = 0;
  return stored;
}

// Counts the records a flush stored in full and reports, once per structure and
// in file order, those it did not: by whether the 100 record bytes were stored.
// The copies a selection makes of one structure may span flushes; they share
// their writeStruct call, so the structure is still reported once.
void settlePendingRecords(std::size_t stored) {
  for (std::size_t index = 0; index < pendingCount; ++index) {
    const PendingRecord& record = pendingRecords[index];
    if (record.start + record.length <= stored) {
      ++structsWritten;
      continue;
    }
    runFailed = 1;
    if (record.writeNumber == lastFailedWrite) continue;
    lastFailedWrite = record.writeNumber;
    const char* name = reinterpret_cast<const char*>(outputBuffer.data() + record.start);
    if (stored < record.start + kStructEntryBytes) {
      std::printf("Failure writing struct %s\n", name);
    } else {
      std::printf("Failure writing members for struct %s\n", name);
    }
  }
  pendingCount = 0;
}

// Writes the buffered structure records and settles each of them.
void flushRecords() {
  settlePendingRecords(storeBuffer());
}

// Sets present, the pointer kind of the options and kind (4 when typeName
// denotes a structure). A member named by a type takes the kind kept with
// that type. The tables do not change meanwhile, so a member of the same type
// as the member before it takes that member's kind.
void finaliseMembers(StructEntry& entry) {
  for (int index = 0; index < entry.memberCount; ++index) {
    MemberEntry& member = entry.members[index];
    member.present = 1;
    if (optionLong && member.pointerKind != 0) member.pointerKind = 2;
    if (option16 && member.pointerKind != 0) member.pointerKind = 3;
    const MemberEntry* before = index > 0 ? &entry.members[index - 1] : nullptr;
    if (member.typeSlot != 0) {
      member.kind = memberKindOfType(member.typeSlot);
    } else if (before != nullptr && std::strcmp(member.typeName, before->typeName) == 0) {
      member.kind = before->kind;
    } else {
      member.kind = findStructForType(member.typeName) >= 0 ? 4 : 1;
    }
  }
}

// Puts the record followed by all its members into the output buffer, flushing
// the buffer first when they do not fit behind what it holds.
void bufferRecordAndMembers(const StructEntry& entry) {
  std::size_t length = kStructEntryBytes + kMemberEntryBytes * static_cast<std::size_t>(entry.memberCount);
  if (outputFill + length > outputBuffer.size()) flushRecords();
  unsigned char* out = outputBuffer.data() + outputFill;
  encodeStructEntry(entry, out);
  for (int index = 0; index < entry.memberCount; ++index) {
    encodeMemberEntry(entry.members[index], out + kStructEntryBytes + kMemberEntryBytes * index);
  }
  pendingRecords[pendingCount++] = {outputFill, length, writeCalls};
  outputFill += length;
}

// Appends TypeTable slots 1 .. typeCount through the output buffer; 1 when all were stored.
int writeTypeTable() {
  int complete = 1;
  for (int slot = 1; slot <= typeCount; ++slot) {
    if (outputFill + kTypeEntryBytes > outputBuffer.size()) {
      std::size_t filled = outputFill;
      if (storeBuffer() != filled) complete = 0;
    }
    encodeTypeEntry(TypeTable[slot], outputBuffer.data() + outputFill);
    outputFill += kTypeEntryBytes;
  }
  std::size_t filled = outputFill;
  if (storeBuffer() != filled) complete = 0;
  return complete;
}

}  // namespace

void beginDefinitionFile() {
  std::setvbuf(outputFile, nullptr, _IONBF, 0);
  outputFill = 0;
  pendingCount = 0;
  writeCalls = 0;
  lastFailedWrite = 0;
  std::array<unsigned char, kHeaderBytes> header{};
  if (writeBytes(header.data(), header.size()) != header.size()) {
    std::printf("Failure writing header\n");
    endRun(1);
  }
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
  ++writeCalls;
  if (selectionCount < 2) {
    bufferRecordAndMembers(entry);
  } else {
    for (int slot = 1; slot < selectionCount; ++slot) {
      if (std::strcmp(entry.name, StructTable[slot].name) == 0) bufferRecordAndMembers(entry);
    }
  }
  raiseStructCount();
}

void flushDefinitionFile() {
  if (outputFile != nullptr && pendingCount > 0) flushRecords();
  outputFill = 0;
  pendingCount = 0;
}

void finishDefinitionFile() {
  flushDefinitionFile();
  std::array<unsigned char, kHeaderBytes> header{};
  // The header counts the records stored in full, so that a reader can walk
  // the file by the header alone; without a selection and without a failed
  // flush that is structCount - 1.
  putInt32(header.data(), structsWritten);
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
