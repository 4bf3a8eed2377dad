// Records, the two tables, the built-in types and the lookups by name.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "globals.h"
#include "tables/tables.h"
#include "text/text.h"

// Copies a text field into the record, up to its NUL, the rest of the field zero.
static void putText(unsigned char* out, const char* field, std::size_t width) {
  std::size_t length = strnlen(field, width - 1);
  std::memcpy(out, field, length);
  std::memset(out + length, 0, width - length);
}

void encodeTypeEntry(const TypeEntry& entry, unsigned char* out) {
  std::memset(out, 0, kTypeEntryBytes);
  putText(out + typeField::name, entry.name, kNameField);
  putText(out + typeField::baseName, entry.baseName, kBaseNameField);
  putInt32(out + typeField::size, entry.size);
  putInt32(out + typeField::pointerDepth, entry.pointerDepth);
}

void encodeStructEntry(const StructEntry& entry, unsigned char* out) {
  std::memset(out, 0, kStructEntryBytes);
  putText(out + structField::name, entry.name, kNameField);
  putText(out + structField::description, entry.description, kDescriptionField);
  putInt32(out + structField::size, entry.size);
  putInt32(out + structField::memberCount, entry.memberCount);
  out[structField::marker] = entry.marker;
  out[structField::seg16] = entry.seg16;
}

// The name field is copied whole: in memory it is already zero after its NUL
// (it is written into a zeroed record); so is a type slot's name field, which
// the type name of a member of that slot is, and any other type name is copied
// by its kept length. The bytes behind the name are cleared first, in two parts
// of fixed width, each a few vector stores: cleared at once, their width makes
// the compiler use a string store, which costs several times as much for so few bytes.
void encodeMemberEntry(const MemberEntry& entry, unsigned char* out) {
  std::memcpy(out + memberField::name, entry.name, kNameField);
  constexpr std::size_t kFirstPart = 64;
  static_assert(kMemberEntryBytes - memberField::typeName > kFirstPart);
  std::memset(out + memberField::typeName, 0, kFirstPart);
  std::memset(out + memberField::typeName + kFirstPart, 0, kMemberEntryBytes - memberField::typeName - kFirstPart);
  if (entry.typeSlot != 0) {
    std::memcpy(out + memberField::typeName, entry.typeName, kNameField);
  } else {
    copyShortText(reinterpret_cast<char*>(out + memberField::typeName), entry.typeName, entry.typeNameLength);
  }
  putInt32(out + memberField::size, entry.size);
  putInt32(out + memberField::offset, entry.offset);
  out[memberField::kind] = entry.kind;
  out[memberField::pointerKind] = entry.pointerKind;
  out[memberField::pointerDepth] = entry.pointerDepth;
  out[memberField::present] = entry.present;
}

struct BuiltinType {
  const char* name;
  int32_t size;
};

static constexpr BuiltinType kBuiltinTypes[] = {
    {"void", 0},     {"VOID", 0},   {"char", 1},     {"CHAR", 1},  {"UCHAR", 1},   {"uchar_t", 1},
    {"short", 2},    {"SHORT", 2},  {"USHORT", 2},   {"ushort_t", 2}, {"int", 4},  {"INT", 4},
    {"UINT", 4},     {"long", 4},   {"LONG", 4},     {"ULONG", 4}, {"ulong_t", 4}, {"PVOID", 4},
    {"unsigned", 4}, {"float", 8},  {"double", 8},
};

// The little-endian value of the count bytes at text (count at most 8).
template <std::size_t count>
static uint64_t loadBytes(const char* text) {
  uint64_t value = 0;
  std::memcpy(&value, text, count);
  return value;
}

// One step of the hash: a chunk multiplied in and its high bits folded down.
static uint64_t mixChunk(uint64_t hash, uint64_t chunk) {
  hash = (hash ^ chunk) * 0xff51afd7ed558ccdull;
  return hash ^ (hash >> 32);
}

// Hash of a name (a name has at most 32 bytes), started from the run's seed
// and the length. Every byte goes in through loads of a fixed width: whole
// eight-byte chunks and, for a tail, the last eight bytes; a shorter name as
// two overlapping four-byte halves, or byte by byte. A closing mix spreads
// every byte over every bit. The position of the name's bucket is taken from
// the low bits, its tag from the high ones.
static uint64_t hashName(std::string_view name) {
  const char* text = name.data();
  std::size_t length = name.size();
  uint64_t hash = nameHashSeed ^ (length * 0x9e3779b97f4a7c15ull);
  if (length >= 8) {
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) hash = mixChunk(hash, loadBytes<8>(text + at));
    if (at < length) hash = mixChunk(hash, loadBytes<8>(text + length - 8));
  } else if (length >= 4) {
    hash = mixChunk(hash, loadBytes<4>(text) << 32 | loadBytes<4>(text + length - 4));
  } else if (length > 0) {
    auto byteAt = [text](std::size_t index) { return static_cast<uint64_t>(static_cast<unsigned char>(text[index])); };
    hash = mixChunk(hash, byteAt(0) << 16 | byteAt(length / 2) << 8 | byteAt(length - 1));
  }
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ull;
  hash ^= hash >> 33;
  return hash;
}

// The tag of a hash in its bucket, never 0 (which marks a free bucket).
static uint16_t tagOf(uint64_t hash) {
  auto tag = static_cast<uint16_t>(hash >> 48);
  return tag != 0 ? tag : 1;
}

// The name field of a slot of the table that index belongs to.
static const char* slotName(const NameIndex& index, int slot) {
  return &index == &typeSlotsByName ? TypeTable[slot].name : StructTable[slot].name;
}

// Where probing for name stops in index: at the live bucket of the name (its
// lowest slot holds the name) when there is one, else at the first bucket the
// name may take (one left by a name that no slot holds any more, or a free one).
struct Probe {
  int position;
  bool found;
};
static Probe probeBucket(const NameIndex& index, std::string_view name, uint64_t hash) {
  uint16_t tag = tagOf(hash);
  auto position = static_cast<int>(hash & (kIndexBuckets - 1));
  int reusable = -1;
  for (;;) {
    const NameBucket& bucket = index.buckets[position];
    if (bucket.tag == 0) return {reusable >= 0 ? reusable : position, false};
    if (bucket.firstSlot == kNoSlot) {
      if (reusable < 0) reusable = position;
    } else if (bucket.tag == tag) {
      const char* stored = slotName(index, bucket.firstSlot);
      if (std::memcmp(stored, name.data(), name.size()) == 0 && stored[name.size()] == '\0') return {position, true};
    }
    position = (position + 1) & (kIndexBuckets - 1);
  }
}

void clearNameIndex(NameIndex& index) {
  // An index that no name ever took is all zero already, as at the start of the
  // process: writing it again would only bring in its pages.
  if (index.bucketsUsed == 0) return;
  std::memset(static_cast<void*>(index.buckets.data()), 0, sizeof index.buckets);
  index.bucketsUsed = 0;
}

// A name with its hash, computed once for all the lookups of that name.
struct NameKey {
  std::string_view name;
  uint64_t hash;
};
static NameKey keyOf(std::string_view name) { return {name, hashName(name)}; }

// The lowest slot that holds the name, or kNoSlot; a name longer than a field is held by none.
static uint16_t lowestSlotNamed(const NameIndex& index, const NameKey& key) {
  if (key.name.size() >= kNameField) return kNoSlot;
  Probe probe = probeBucket(index, key.name, key.hash);
  return probe.found ? index.buckets[probe.position].firstSlot : kNoSlot;
}

// Links slot into the slots of the name of bucket, keeping them ascending: at
// once above the highest slot (where new names go), else after a walk down from it.
static void linkSlot(NameIndex& index, NameBucket& bucket, int slot) {
  auto added = static_cast<uint16_t>(slot);
  uint16_t first = bucket.firstSlot;
  uint16_t highest = first == kNoSlot ? kNoSlot : index.lastSlot[first];
  uint16_t below = highest;
  while (below != kNoSlot && below > added) below = index.previousSlot[below];
  uint16_t above = below == kNoSlot ? first : index.nextSlot[below];
  index.previousSlot[added] = below;
  index.nextSlot[added] = above;
  if (above != kNoSlot) index.previousSlot[above] = added;
  if (below != kNoSlot) {
    index.nextSlot[below] = added;
  } else {
    bucket.firstSlot = added;
  }
  index.lastSlot[bucket.firstSlot] = above == kNoSlot ? added : highest;
}

// Unlinks slot from the slots of the name of bucket (the slot is one of them).
static void unlinkSlot(NameIndex& index, NameBucket& bucket, int slot) {
  uint16_t below = index.previousSlot[slot];
  uint16_t above = index.nextSlot[slot];
  uint16_t highest = index.lastSlot[bucket.firstSlot];
  if (below != kNoSlot) {
    index.nextSlot[below] = above;
  } else {
    bucket.firstSlot = above;  // kNoSlot when it was the only one
  }
  if (above != kNoSlot) index.previousSlot[above] = below;
  if (bucket.firstSlot != kNoSlot) index.lastSlot[bucket.firstSlot] = above == kNoSlot ? below : highest;
}

// Adds slot (whose field already holds the non-empty name) to the slots of the name in index.
static void indexSlot(NameIndex& index, const NameKey& key, int slot) {
  if (key.name.empty()) return;
  Probe probe = probeBucket(index, key.name, key.hash);
  NameBucket& bucket = index.buckets[probe.position];
  if (!probe.found) {
    if (bucket.tag == 0) ++index.bucketsUsed;
    bucket = {tagOf(key.hash), kNoSlot};
  }
  linkSlot(index, bucket, slot);
}

// Removes slot (whose field still holds the name) from the slots of the name in index.
static void unindexSlot(NameIndex& index, const NameKey& key, int slot) {
  if (key.name.empty()) return;
  Probe probe = probeBucket(index, key.name, key.hash);
  if (probe.found) unlinkSlot(index, index.buckets[probe.position], slot);
}

// Empties the structure index and enters every named slot again: buckets of
// names that no slot holds any more are dropped, so probing stays short.
static void rebuildStructIndex() {
  clearNameIndex(structSlotsByName);
  for (int slot = 0; slot <= kTableSlots; ++slot) indexSlot(structSlotsByName, keyOf(StructTable[slot].name), slot);
}

// The lowest slot from low to high (both included) that holds the non-empty name, or -1:
// what a scan of those slots in increasing order finds first.
static int firstSlotNamed(const NameIndex& index, const NameKey& key, int low, int high) {
  uint16_t slot = lowestSlotNamed(index, key);
  while (slot != kNoSlot && slot < low) slot = index.nextSlot[slot];
  return slot <= high ? slot : -1;
}
static int firstSlotNamed(const NameIndex& index, std::string_view name, int low, int high) {
  return firstSlotNamed(index, keyOf(name), low, high);
}

// The structEvents bucket of a name.
static uint16_t eventBucketOf(const NameKey& key) {
  return static_cast<uint16_t>(key.hash & (kStructEventBuckets - 1));
}

// A new type's kind record, for the key of its name: no kind found yet, and
// the bucket of its base name left to be found when a kind is first asked for.
static void clearMemberKind(TypeEntry& entry, const NameKey& key) {
  entry.nameEventBucket = eventBucketOf(key);
  entry.baseEventBucket = kNoSlot;
  entry.kindStamp = 0;
  entry.memberKind = 0;
}

void registerBuiltinTypes() {
  for (const BuiltinType& builtin : kBuiltinTypes) {
    if (typeCount >= kTableSlots) break;
    TypeEntry& entry = TypeTable[typeCount];
    setField(entry.name, builtin.name);
    setField(entry.baseName, "");
    entry.size = builtin.size;
    entry.pointerDepth = 0;
    NameKey key = keyOf(entry.name);
    clearMemberKind(entry, key);
    indexSlot(typeSlotsByName, key, typeCount);
    ++typeCount;
  }
}

void addType(const char* name, int32_t size, const char* baseName, int32_t pointerDepth) {
  // The name is compared as it would be stored: cut at the field's width.
  std::string_view full(name);
  std::string_view stored = full.substr(0, kNameField - 1);
  // Slot 0 keeps an empty name, so an empty name is always present.
  if (stored.empty()) return;
  NameKey key = keyOf(stored);
  if (firstSlotNamed(typeSlotsByName, key, 0, typeCount - 1) >= 0) return;
  if (typeCount >= kTableSlots) {
    std::printf("Table full on line %d: %s\n", lineNumber, name);
    runFailed = 1;
    return;
  }
  TypeEntry& entry = TypeTable[typeCount];
  setField(entry.name, stored);
  setField(entry.baseName, baseName);
  entry.size = size;
  entry.pointerDepth = pointerDepth;
  key.name = entry.name;  // the same text, now in the slot
  indexSlot(typeSlotsByName, key, typeCount);
  clearMemberKind(entry, key);
  ++typeCount;
}

int findType(const char* text) { return findTypeNamed(firstWord(text)); }

// Whether the name field stored holds exactly name (shorter than the field),
// compared as the hash reads a name: in whole eight-byte chunks and the last
// eight bytes, two overlapping four-byte halves, or byte by byte.
static bool fieldHoldsName(const char* stored, std::string_view name) {
  const char* text = name.data();
  std::size_t length = name.size();
  if (stored[length] != '\0') return false;
  if (length >= 8) {
    uint64_t differences = loadBytes<8>(stored + length - 8) ^ loadBytes<8>(text + length - 8);
    for (std::size_t at = 0; at + 8 <= length; at += 8) differences |= loadBytes<8>(stored + at) ^ loadBytes<8>(text + at);
    return differences == 0;
  }
  if (length >= 4) {
    return ((loadBytes<4>(stored) ^ loadBytes<4>(text)) | (loadBytes<4>(stored + length - 4) ^ loadBytes<4>(text + length - 4))) == 0;
  }
  for (std::size_t index = 0; index < length; ++index) {
    if (stored[index] != text[index]) return false;
  }
  return true;
}

// The foundTypes entry of a non-empty word: its length and its first, middle
// and last bytes, multiplied into the high bits of one word. Words that share
// an entry only make each other miss.
static uint16_t& foundTypeOf(std::string_view word) {
  std::size_t length = word.size();
  auto byteAt = [word](std::size_t index) { return static_cast<uint32_t>(static_cast<unsigned char>(word[index])); };
  uint32_t key = byteAt(0) | byteAt(length / 2) << 8 | byteAt(length - 1) << 16 | static_cast<uint32_t>(length) << 24;
  return foundTypes[(key * 0x9e3779b1u) >> (32 - kFoundTypeBits)];
}

int findTypeNamed(std::string_view word) {
  if (word.empty()) return 0;
  uint16_t& found = foundTypeOf(word);
  if (found != 0 && found < typeCount && word.size() < kNameField && fieldHoldsName(TypeTable[found].name, word)) {
    return found;
  }
  int slot = std::max(firstSlotNamed(typeSlotsByName, word, 1, typeCount - 1), 0);
  if (slot != 0) found = static_cast<uint16_t>(slot);
  return slot;
}

int findStruct(const char* text) { return findStructNamed(firstWord(text)); }

int findStructNamed(std::string_view word) {
  if (!word.empty()) return std::max(firstSlotNamed(structSlotsByName, word, selectionCount, structCount), 0);
  // Empty names are not indexed: the slots never named, or named empty, are scanned.
  for (int slot = selectionCount; slot <= structCount; ++slot) {
    if (StructTable[slot].name[0] == '\0') return slot;
  }
  return 0;
}

int32_t sizeOfTypeName(const char* text) {
  int type = findType(text);
  if (type != 0) return TypeTable[type].size;
  int structure = findStruct(text);
  if (structure != 0) return StructTable[structure].size;
  std::printf("Unknown type: %s\n", text);
  return 0;
}

// First StructTable slot below structCount (selections included) named exactly text, or -1.
static int findStructBelowCount(const NameKey& key) {
  if (key.name.empty()) return 0;  // slot 0 keeps an empty name
  return firstSlotNamed(structSlotsByName, key, 0, structCount - 1);
}

int findStructForType(const char* typeName) {
  NameKey key = keyOf(typeName);
  int structure = findStructBelowCount(key);
  if (structure >= 0) return structure;
  int type = firstSlotNamed(typeSlotsByName, key, 0, typeCount - 1);
  if (type < 0 || TypeTable[type].baseName[0] == '\0') return -1;
  return findStructBelowCount(keyOf(TypeTable[type].baseName));
}

// The stamp of what a type's kind depends on: the structures of its name and
// of its base name that came or went. Both counts only grow, so the sum
// changes whenever one of them does.
static uint32_t kindStampOf(const TypeEntry& entry) {
  uint32_t baseEvents = entry.baseEventBucket == kStructEventBuckets ? 0 : structEvents[entry.baseEventBucket];
  return structEvents[entry.nameEventBucket] + baseEvents + 1;
}

uint8_t memberKindOfType(int slot) {
  TypeEntry& entry = TypeTable[slot];
  if (entry.baseEventBucket == kNoSlot) {
    entry.baseEventBucket = entry.baseName[0] == '\0' ? kStructEventBuckets : eventBucketOf(keyOf(entry.baseName));
  }
  uint32_t stamp = kindStampOf(entry);
  if (entry.kindStamp != stamp) {
    entry.memberKind = findStructForType(entry.name) >= 0 ? 4 : 1;
    entry.kindStamp = stamp;
  }
  return entry.memberKind;
}

// A structure named name came into the lookups below structCount or went out
// of them: the kinds of the type of that name and of the types based on it are
// found again when next asked for.
static void noteStructEvent(const NameKey& key) {
  if (!key.name.empty()) ++structEvents[eventBucketOf(key)];
}

void raiseStructCount() {
  noteStructEvent(keyOf(StructTable[structCount].name));
  ++structCount;
}

// The StructTable slot of entry, or -1 for a record that is no slot (a nested one).
static int slotOf(const StructEntry& entry) {
  const StructEntry* first = StructTable.data();
  const StructEntry* past = first + StructTable.size();
  if (std::less<const StructEntry*>{}(&entry, first) || !std::less<const StructEntry*>{}(&entry, past)) return -1;
  return static_cast<int>(&entry - first);
}

void setStructName(StructEntry& entry, std::string_view name) {
  int slot = slotOf(entry);
  if (slot < 0) {
    setField(entry.name, name);  // a nested record: no table slot
    return;
  }
  NameKey old = keyOf(entry.name);
  if (slot < structCount) noteStructEvent(old);
  unindexSlot(structSlotsByName, old, slot);
  setField(entry.name, name);
  NameKey renamed = keyOf(entry.name);
  if (slot < structCount) noteStructEvent(renamed);
  if (structSlotsByName.bucketsUsed >= kIndexBuckets / 2) {
    rebuildStructIndex();  // enters the new name with all the others
  } else {
    indexSlot(structSlotsByName, renamed, slot);
  }
}

StructEntry& placeStructTag(std::string_view tag) {
  StructEntry& slot = StructTable[structCount];
  setStructName(slot, tag);
  return slot;
}

// The arena: chunks of this many bytes, each a link to the one before and
// then member records. A chunk holds many bodies' records.
static constexpr std::size_t kArenaChunkBytes = std::size_t{4} << 20;
struct ArenaChunk {
  ArenaChunk* previous;
};
static_assert(sizeof(ArenaChunk) % alignof(MemberEntry) == 0);
static constexpr std::size_t kChunkRecords = (kArenaChunkBytes - sizeof(ArenaChunk)) / sizeof(MemberEntry);

// Makes room for count records at the arena's top, in a fresh chunk when the
// current one has too little left; 0 when memory is exhausted.
static int reserveArenaRoom(std::size_t count) {
  if (memberArenaTop != nullptr && static_cast<std::size_t>(memberArenaEnd - memberArenaTop) >= count) return 1;
  auto* chunk = static_cast<ArenaChunk*>(std::aligned_alloc(kHugePageBytes, kArenaChunkBytes));
  if (chunk == nullptr) return 0;
  // A hint only: the chunk fills with a fault per huge page instead of one per page.
  madvise(chunk, kArenaChunkBytes, MADV_HUGEPAGE);
  chunk->previous = memberArenaChunks;
  memberArenaChunks = chunk;
  memberArenaTop = reinterpret_cast<MemberEntry*>(chunk + 1);
  memberArenaEnd = memberArenaTop + kChunkRecords;
  return 1;
}

// The kept member texts: chunks of this many bytes, each a link to the one
// before and then texts, one after the other. The texts of a run are a small
// part of its member records, so the chunks come in small pages as they fill.
static constexpr std::size_t kTextChunkBytes = std::size_t{1} << 20;
struct TextChunk {
  TextChunk* previous;
};

const char* keepMemberText(std::string_view text) {
  std::size_t length = text.size() < kTypeNameField ? text.size() : kTypeNameField - 1;
  if (memberTextTop == nullptr || static_cast<std::size_t>(memberTextEnd - memberTextTop) < length + 1) {
    auto* chunk = static_cast<TextChunk*>(std::malloc(kTextChunkBytes));
    if (chunk == nullptr) return nullptr;
    chunk->previous = memberTextChunks;
    memberTextChunks = chunk;
    memberTextTop = reinterpret_cast<char*>(chunk + 1);
    memberTextEnd = reinterpret_cast<char*>(chunk) + kTextChunkBytes;
  }
  char* kept = memberTextTop;
  copyShortText(kept, text.data(), length);
  kept[length] = '\0';
  memberTextTop += length + 1;
  return kept;
}

int keepMemberTypeName(MemberEntry& member, std::string_view text) {
  const char* kept = keepMemberText(text);
  if (kept == nullptr) return 0;
  setMemberTypeName(member, kept, std::strlen(kept), 0);
  return 1;
}

void releaseMemberArena() {
  while (memberArenaChunks != nullptr) {
    ArenaChunk* previous = memberArenaChunks->previous;
    std::free(memberArenaChunks);
    memberArenaChunks = previous;
  }
  memberArenaTop = nullptr;
  memberArenaEnd = nullptr;
  while (memberTextChunks != nullptr) {
    TextChunk* previous = memberTextChunks->previous;
    std::free(memberTextChunks);
    memberTextChunks = previous;
  }
  memberTextTop = nullptr;
  memberTextEnd = nullptr;
}

MemberEntry* obtainMemberArray() {
  if (aggregateDepth < 0 || aggregateDepth >= kMaxAggregateDepth) return nullptr;
  if (aggregateDepth > 0) return memberWindows[aggregateDepth].data();
  return reserveArenaRoom(kMemberSlots) ? memberArenaTop : nullptr;
}


int fitMemberArray(StructEntry& entry) {
  // Only a table slot's members are read again (by the copies a typedef makes
  // of a recorded structure); a nested record is written from its window.
  if (entry.members == nullptr || entry.memberCount == 0 || slotOf(entry) < 0) return 1;
  auto count = static_cast<std::size_t>(entry.memberCount);
  if (entry.members == memberArenaTop) {  // collected in place: the range is taken as it stands
    memberArenaTop += count;
    return 1;
  }
  if (!reserveArenaRoom(count)) return 0;
  MemberEntry* range = memberArenaTop;
  std::memcpy(static_cast<void*>(range), entry.members, sizeof(MemberEntry) * count);
  memberArenaTop += count;
  entry.members = range;
  return 1;
}
