// Every piece of state that lives for a whole run, declared in one place.
// resetGlobals() puts all of it back to its start state, so that one process
// can run many compilations (unit tests, fuzzing harness).
#pragma once

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "tables/tables.h"

// For each non-empty name of one table, the slots that hold it in ascending
// order: an open-addressing table of power-of-two size with linear probing.
// The probe walks only the dense array of buckets (4 bytes each, so that both
// indexes stay in the second-level cache); a bucket holds a tag of the name's
// hash and the name's lowest slot, and the name itself is read in that slot's
// record only when the tag matches. The slots of a name form a list linked both
// ways, whose highest slot is kept at its lowest one: a slot joins at the top
// and leaves from anywhere in constant time, however many slots share the name.
// A bucket whose name no slot holds any more keeps its place (so that probing
// goes on past it) until a new name takes it or the index is rebuilt.
inline constexpr int kIndexBuckets = 32768;  // more than three times the slots of a table
inline constexpr uint16_t kNoSlot = 0xffff;   // above every slot of a table
static_assert(kTableSlots < kNoSlot);
struct NameBucket {
  uint16_t tag;        // 0: a free bucket
  uint16_t firstSlot;  // kNoSlot once no slot holds the name
};
struct NameIndex {
  std::array<NameBucket, kIndexBuckets> buckets;
  std::array<uint16_t, kTableSlots + 1> nextSlot;      // the next higher slot of the same name, or kNoSlot
  std::array<uint16_t, kTableSlots + 1> previousSlot;  // the next lower slot of the same name, or kNoSlot
  std::array<uint16_t, kTableSlots + 1> lastSlot;      // at the lowest slot of a name: its highest slot
  int32_t bucketsUsed;  // buckets ever taken since the index was emptied
};

// Counters of the tables (in RunStorage below). A count is the next free slot and starts at 1.
extern int32_t typeCount;
extern int32_t structCount;
extern int32_t selectionCount;  // SelectionList: StructTable slots 1 .. selectionCount - 1
// structEvents (in RunStorage below): counts of the structures that came into
// the lookups below structCount or went out of them, by a hash of their
// names. A type's kept member kind is found again once the count of its
// name's or its base name's bucket moved (names that share a bucket only make
// that happen more often).
inline constexpr int kStructEventBuckets = 4096;
// foundTypes (in RunStorage below): the TypeTable slot last found for a type
// word, by a cheap mix of the word's length and three of its bytes; 0 for
// none. A slot is taken from it only while it still holds that very word:
// a type keeps its slot and its name for the whole run, and no two slots
// hold one name, so a kept slot is the lookup's answer or is found stale.
inline constexpr int kFoundTypeBits = 10;
inline constexpr int kFoundTypeSlots = 1 << kFoundTypeBits;
extern uint64_t nameHashSeed;        // mixed into every hash of a name; drawn afresh for each run

// Options.
extern int option16;    // /16
extern int optionLong;  // /l

// Files.
extern FILE* sourceFile;  // open only while the source is loaded
extern FILE* outputFile;  // the definition file, written only by output/

// Source text: NUL-terminated, CR LF already turned into LF.
extern char* SourceBuffer;
extern const char* sourceCursor;  // next unread byte; advanced by the callers of readLine
extern const char* sourceEnd;     // the first NUL of SourceBuffer: no line reaches past it
extern int32_t lineNumber;        // current line number, raised by every readLine call
extern int32_t lastReadLine;      // number of the last line a readLine call consumed bytes of

// Outcome of the run.
extern int runFailed;             // set when a refused item or a failed write must end the run with 1
extern int32_t structsWritten;    // structure records written to the definition file
extern int32_t aggregateDepth;    // nesting depth of the aggregate bodies being parsed

// The member arena: its newest chunk (each links to the one before, so the
// chunks stay reachable however the process ends) and the free part of that chunk.
struct ArenaChunk;
extern ArenaChunk* memberArenaChunks;
extern MemberEntry* memberArenaTop;
extern MemberEntry* memberArenaEnd;
// The texts the member records keep (keepMemberText): the newest chunk of them
// (linked as the arena's are) and the free part of that chunk.
struct TextChunk;
extern TextChunk* memberTextChunks;
extern char* memberTextTop;
extern char* memberTextEnd;

// The output buffer of the definition file and the structure records waiting in it:
// where each one's bytes begin, how many there are, and which writeStruct call
// put it there (a structure named twice in the selection is written twice by one
// call and reported once). Records go into the buffer whole, so it holds at most
// kMaxPendingRecords of them.
inline constexpr std::size_t kOutputBufferBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPendingRecords = kOutputBufferBytes / (kStructEntryBytes + kMemberEntryBytes) + 1;
struct PendingRecord {
  std::size_t start;
  std::size_t length;
  int32_t writeNumber;
};
extern std::size_t outputFill;
extern std::size_t pendingCount;
extern int32_t writeCalls;  // writeStruct calls that put records into the buffer
extern int32_t lastFailedWrite;  // the writeStruct call whose failure was reported last, 0 for none

// The large tables and buffers of a run, in one static block marked for huge
// pages: a run brings in the ones it fills with a fault each (two), where the
// same bytes in small pages cost some six hundred faults. The block is
// aligned to a huge page (the program's loader places its segment so), and
// the tables follow in the order a run needs them, the ones every run fills
// first, so that a run touches as few huge pages as its tables need; the
// deeper windows at the end are reached only by deep nesting.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
struct alignas(kHugePageBytes) RunStorage {
  NameIndex typeSlotsByName;
  NameIndex structSlotsByName;
  std::array<uint32_t, kStructEventBuckets> structEvents;
  std::array<uint16_t, kFoundTypeSlots> foundTypes;
  std::array<PendingRecord, kMaxPendingRecords> pendingRecords;
  std::array<unsigned char, kOutputBufferBytes> outputBuffer;
  std::array<TypeEntry, kTableSlots + 1> typeTable;
  std::array<StructEntry, kTableSlots + 1> structTable;
  // The windows in which the bodies open at each depth collect their members.
  std::array<std::array<MemberEntry, kMemberSlots>, kMaxAggregateDepth> memberWindows;
};
extern RunStorage runStorage;
// The members of the block under the names the code uses.
inline constexpr auto& typeSlotsByName = runStorage.typeSlotsByName;      // kept by registerBuiltinTypes and addType
inline constexpr auto& structSlotsByName = runStorage.structSlotsByName;  // kept by setStructName
inline constexpr auto& structEvents = runStorage.structEvents;
inline constexpr auto& foundTypes = runStorage.foundTypes;  // kept by findTypeNamed
inline constexpr auto& pendingRecords = runStorage.pendingRecords;
inline constexpr auto& outputBuffer = runStorage.outputBuffer;
inline constexpr auto& TypeTable = runStorage.typeTable;
inline constexpr auto& StructTable = runStorage.structTable;
inline constexpr auto& memberWindows = runStorage.memberWindows;

// Where endRun() returns to while a run is driven by runVx().
extern std::jmp_buf runEndJump;
extern int runEndArmed;
extern int runEndStatus;

void resetGlobals();
