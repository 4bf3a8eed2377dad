#include "globals.h"

#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

RunStorage runStorage;
int32_t typeCount = 1;
int32_t structCount = 1;
int32_t selectionCount = 1;
uint64_t nameHashSeed = 0;

int option16 = 0;
int optionLong = 0;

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
TextChunk* memberTextChunks = nullptr;
char* memberTextTop = nullptr;
char* memberTextEnd = nullptr;

std::size_t outputFill = 0;
std::size_t pendingCount = 0;
int32_t writeCalls = 0;
int32_t lastFailedWrite = 0;

std::jmp_buf runEndJump;
int runEndArmed = 0;
int runEndStatus = 0;

// Marks runStorage for huge pages, once per process and before a run touches
// it, from the first page boundary inside the block to the last one (the
// block's own ends where it lies aligned, as it should). A hint only: without
// huge pages the block fills page by page.
static void hintHugePages() {
  static int hinted = 0;
  if (hinted) return;
  hinted = 1;
  auto first = reinterpret_cast<std::uintptr_t>(&runStorage);
  auto past = reinterpret_cast<std::uintptr_t>(&runStorage + 1);
  auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uintptr_t start = (first + page - 1) / page * page;
  std::uintptr_t end = past / page * page;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Closes what a previous run left open, releases its heap blocks and zeroes every table.
void resetGlobals() {
  hintHugePages();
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
  foundTypes.fill(0);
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
