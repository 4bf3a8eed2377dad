#include "globals.h"

#include <sys/random.h>

#include <cstdlib>
#include <cstring>

std::array<TypeEntry, kTableSlots + 1> TypeTable;
int32_t typeCount = 1;
std::array<StructEntry, kTableSlots + 1> StructTable;
int32_t structCount = 1;
int32_t selectionCount = 1;
NameIndex typeSlotsByName;
NameIndex structSlotsByName;
std::array<uint32_t, kStructEventBuckets> structEvents;
uint64_t nameHashSeed = 0;

int option16 = 0;
int optionLong = 0;
int consoleIsTerminal = 0;

FILE* sourceFile = nullptr;
FILE* outputFile = nullptr;

char* SourceBuffer = nullptr;
const char* sourceCursor = nullptr;
const char* sourceEnd = nullptr;
int32_t lineNumber = 0;
int32_t lastReadLine = 0;

int runFailed = 0;
int32_t structsWritten = 0;
int32_t aggregateDepth = 0;

ArenaChunk* memberArenaChunks = nullptr;
MemberEntry* memberArenaTop = nullptr;
MemberEntry* memberArenaEnd = nullptr;
std::array<std::array<MemberEntry, kMemberSlots>, kMaxAggregateDepth> memberWindows;

std::array<unsigned char, kOutputBufferBytes> outputBuffer;
std::size_t outputFill = 0;
std::array<PendingRecord, kMaxPendingRecords> pendingRecords;
std::size_t pendingCount = 0;
int32_t writeCalls = 0;
int32_t lastFailedWrite = 0;

std::jmp_buf runEndJump;
int runEndArmed = 0;
int runEndStatus = 0;

// Closes what a previous run left open, releases its heap blocks and zeroes every table.
void resetGlobals() {
  if (sourceFile != nullptr) std::fclose(sourceFile);
  if (outputFile != nullptr) std::fclose(outputFile);
  sourceFile = nullptr;
  outputFile = nullptr;
  releaseMemberArena();
  std::free(SourceBuffer);
  SourceBuffer = nullptr;
  sourceCursor = nullptr;
  sourceEnd = nullptr;
  // Only the slots up to the counts can have been written.
  std::memset(static_cast<void*>(TypeTable.data()), 0, sizeof(TypeEntry) * (typeCount + 1));
  std::memset(static_cast<void*>(StructTable.data()), 0, sizeof(StructEntry) * (structCount + 1));
  // A seed no header can know in advance, so that no set of names is written to
  // fall into one run of buckets. Without the kernel's bytes the last seed stays.
  (void)getrandom(&nameHashSeed, sizeof nameHashSeed, GRND_NONBLOCK);
  clearNameIndex(typeSlotsByName);
  clearNameIndex(structSlotsByName);
  structEvents.fill(0);
  typeCount = 1;
  structCount = 1;
  selectionCount = 1;
  option16 = 0;
  optionLong = 0;
  lineNumber = 0;
  lastReadLine = 0;
  runFailed = 0;
  structsWritten = 0;
  aggregateDepth = 0;
  outputFill = 0;
  pendingCount = 0;
  writeCalls = 0;
  lastFailedWrite = 0;
  runEndArmed = 0;
  runEndStatus = 0;
}
