#include "listing/emit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "programs/programs.h"
#include "sdf/file.h"

namespace {

// The stretch of listing text given to a sink at once, at the least.
constexpr std::size_t kStretch = 64 * 1024;

// Pointer stars in a line of text.
struct Stars {
  int count = 0;
};

// A number in decimal, without a string of its own.
struct Decimal {
  explicit Decimal(long long value)
      : size(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)) {}
  std::string_view view() const { return {digits, size}; }
  char digits[24];
  std::size_t size;
};

// The parts of a line: words as they are, numbers in decimal, stars. Each
// is measured (partSize) and then copied to where the line goes (putPart).
std::size_t partSize(std::string_view part) { return part.size(); }
std::size_t partSize(char) { return 1; }
std::size_t partSize(Stars stars) { return static_cast<std::size_t>(stars.count); }
std::size_t partSize(const Decimal& number) { return number.size; }

char* putPart(char* to, std::string_view part) { return std::copy(part.begin(), part.end(), to); }
char* putPart(char* to, char part) {
  *to = part;
  return to + 1;
}
char* putPart(char* to, Stars stars) { return std::fill_n(to, stars.count, '*'); }
char* putPart(char* to, const Decimal& number) { return putPart(to, number.view()); }

// A part as partSize and putPart take it: a number as its decimal digits, the rest as it is.
template <typename Part>
decltype(auto) asPart(const Part& part) {
  if constexpr (std::is_integral_v<Part> && !std::is_same_v<Part, char>)
    return Decimal(part);
  else if constexpr (std::is_convertible_v<const Part&, std::string_view>)
    return std::string_view(part);
  else
    return (part);
}

// Lines of listing text, each ended by a line end, and the place of each
// (a body's, as the listing's text holds them).
struct Lines {
  std::string text;
  std::vector<ListingPlace> places;
};

// Appends to lines (Lines or ListingText) a line of parts measured and
// copied by partSize and putPart, placed at place: the text grows once.
template <typename To, typename... Parts>
void writeLine(To& lines, ListingPlace place, const Parts&... parts) {
  std::size_t start = lines.text.size();
  lines.text.resize(start + (partSize(parts) + ... + 1));
  char* to = lines.text.data() + start;
  ((to = putPart(to, parts)), ...);
  *to = '\n';
  lines.places.push_back(place);
}

// Appends to lines (Lines or ListingText) a line of the parts given, placed at place.
template <typename To, typename... Parts>
void addLine(To& lines, ListingPlace place, const Parts&... parts) {
  writeLine(lines, place, asPart(parts)...);
}

// Appends the lines of from to lines; from is left empty.
template <typename To>
void appendLines(To& lines, Lines& from) {
  lines.text.append(from.text);
  lines.places.insert(lines.places.end(), from.places.begin(), from.places.end());
  from.text.clear();
  from.places.clear();
}

// True when two cursors are the same in every part (and so the same cursor).
bool sameCursor(const CXCursor& one, const CXCursor& other) {
  return one.kind == other.kind && one.xdata == other.xdata && one.data[0] == other.data[0] &&
         one.data[1] == other.data[1] && one.data[2] == other.data[2];
}

// The null cursor, of no declaration.
const CXCursor kNullCursor = clang_getNullCursor();

// Slots with a number each (-1: free), in one array of open addressing with
// at most three quarters of them taken: the array under the tables below.
// homeOf gives a slot's hash, whose low bits say where its search begins.
template <typename Slot, std::size_t (*homeOf)(const Slot&)>
class OpenSlots {
 public:
  bool empty() const { return slots_.empty(); }
  std::size_t first(std::size_t hash) const { return hash & mask(); }
  std::size_t next(std::size_t at) const { return (at + 1) & mask(); }
  const Slot& operator[](std::size_t at) const { return slots_[at]; }

  // Makes room for count slots taken in all.
  void reserve(std::size_t count) {
    std::size_t size = 1024;
    while (size * 3 < count * 4) size *= 2;
    if (size > slots_.size()) grow(size);
  }

  // Takes a slot for an entry that the array does not hold yet.
  void add(const Slot& entry) {
    if ((taken_ + 1) * 4 > slots_.size() * 3) grow(slots_.empty() ? 1024 : slots_.size() * 2);
    place(entry);
    ++taken_;
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }

  void place(const Slot& entry) {
    std::size_t at = first(homeOf(entry));
    while (slots_[at].number >= 0) at = next(at);
    slots_[at] = entry;
  }

  // Moves the entries to size slots (a power of two).
  void grow(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& slot : old) {
      if (slot.number >= 0) place(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t taken_ = 0;
};

// Cursors of declarations with a number each. Two cursors of one parse are
// the same declaration (clang_equalCursors) when their kind and declaration
// (data[0]) are, so a slot keeps only those: other cursors get no number.
class CursorTable {
 public:
  // The number of a cursor, or -1 when it has none.
  int find(CXCursor cursor) const {
    if (slots_.empty() || !holds(cursor)) return -1;
    for (std::size_t at = slots_.first(hashOf(cursor));; at = slots_.next(at)) {
      const Slot& slot = slots_[at];
      if (slot.number < 0) return -1;
      if (slot.declaration == cursor.data[0] && slot.kind == cursor.kind) return slot.number;
    }
  }

  // Makes room for count cursors in all.
  void reserve(std::size_t count) { slots_.reserve(count); }

  // Gives a cursor that has no number yet its number (none when the table cannot hold it).
  void add(CXCursor cursor, int number) {
    if (holds(cursor)) slots_.add({cursor.data[0], cursor.kind, number});
  }

 private:
  struct Slot {
    const void* declaration = nullptr;
    CXCursorKind kind = CXCursor_NoDeclFound;
    int number = -1;  // -1: free
  };

  // A declaration cursor, or the null cursor: what its kind and data[0] tell apart.
  static bool holds(CXCursor cursor) { return clang_isDeclaration(cursor.kind) || clang_Cursor_isNull(cursor); }
  static std::size_t hashOf(const Slot& slot) {
    auto bits = reinterpret_cast<std::uintptr_t>(slot.declaration) ^ static_cast<std::uintptr_t>(slot.kind);
    return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20);
  }
  static std::size_t hashOf(CXCursor cursor) { return hashOf(Slot{cursor.data[0], cursor.kind, 0}); }

  OpenSlots<Slot, hashOf> slots_;
};


// The sizes of vx's built-in type names.
const std::map<std::string, long long, std::less<>>& vxBuiltins() {
  static const std::map<std::string, long long, std::less<>> builtins{
      {"void", 0},  {"VOID", 0},     {"char", 1},  {"CHAR", 1},     {"UCHAR", 1},    {"uchar_t", 1},
      {"short", 2}, {"SHORT", 2},    {"USHORT", 2}, {"ushort_t", 2}, {"int", 4},      {"INT", 4},
      {"UINT", 4},  {"long", 4},     {"LONG", 4},  {"ULONG", 4},    {"ulong_t", 4},  {"PVOID", 4},
      {"unsigned", 4}, {"float", 8}, {"double", 8}};
  return builtins;
}

// True for a word that vx would take for a keyword at the start of a member or typedef text.
bool looksLikeKeyword(const std::string& word) {
  for (const char* keyword : {"struct", "union", "enum", "unsigned"}) {
    if (word.rfind(keyword, 0) == 0) return true;
  }
  return false;
}

// The spelling of a type as vx reads it: a type word, pointer stars and an element count.
struct Spelling {
  bool ok = false;
  std::string word;
  int stars = 0;
  long long count = 1;
  bool array = false;  // written with a dimension
  const char* why = "";  // when not ok: why no spelling can express it
  std::string bytesOf;  // a C type vx has no word for, written as its bytes (long double, _Complex, vectors)
};

// How a typedef name is carried into the listing.
struct TypedefForm {
  enum Kind { unknown, none, builtin, line, recordAlias } kind = unknown;
  std::string text;  // the line of a line form
  int record = -1;   // the record of a record alias
  const char* why = "";
};

// What the listing knows of a typedef name (of every declaration of it),
// each part found when it is first asked for; what members ask most first.
struct TypedefName {
  bool formed = false;           // form is known, or being found (then none: a cycle meets none)
  bool registered = false;       // its line is written
  bool vxKnown = false;          // its name as vx stores it is known
  bool keywordLike = false;      // vx would take that name for a keyword
  bool underlyingKnown = false;  // the type it stands for, without sugar
  bool throughKnown = false;     // what it stands for when the listing cannot have it (see throughOf)
  long long builtinSize = -1;    // the size of vx's own type of this name, -1 for a name that is none of vx's
  TypedefForm form;
  std::string name;              // as the header spells it
  // The few names that vx stores otherwise (cut to 32 characters), or that
  // it would take for a keyword, with what the listing writes for them; null
  // for the others, which are most (a header may hold a million typedef names).
  struct Respelled {
    std::string cut;   // its name as vx stores it when that is not the name itself
    std::string safe;  // that name after "struct " when vx would take it for a keyword (see safeWord)
  };
  std::unique_ptr<Respelled> respelled;
  CXType underlying{};
  CXType through{};

  // The name as vx stores it.
  const std::string& vx() const { return respelled != nullptr && !respelled->cut.empty() ? respelled->cut : name; }
  // That name as a type word safe to begin a member or typedef text.
  const std::string& word() const { return keywordLike ? respelled->safe : vx(); }
};

// What the listing knows of the declaration of a record type: the record
// of its definition (-1 for none) and its tag (empty for none).
struct RecordDeclaration {
  int record = -1;
  std::string tag;
};

// The numbers of typedef names, each the index of the entry that holds the
// name (TypedefName::name): slots of a hash and a number, 8 bytes a slot
// where a hash map of the names takes a block of its own for each.
class NameTable {
 public:
  // The number of a name, or -1 when it has none.
  int find(std::string_view name, const std::deque<TypedefName>& entries) const {
    if (slots_.empty()) return -1;
    unsigned hash = hashOf(name);
    for (std::size_t at = slots_.first(hash);; at = slots_.next(at)) {
      const Slot& slot = slots_[at];
      if (slot.number < 0) return -1;
      if (slot.hash == hash && entries[static_cast<std::size_t>(slot.number)].name == name) return slot.number;
    }
  }

  // Gives a name that has no number yet its number.
  void add(std::string_view name, int number) { slots_.add({hashOf(name), number}); }

 private:
  struct Slot {
    unsigned hash = 0;
    int number = -1;  // -1: free
  };

  static unsigned hashOf(std::string_view name) { return static_cast<unsigned>(std::hash<std::string_view>()(name)); }
  static std::size_t homeOf(const Slot& slot) { return slot.hash; }

  OpenSlots<Slot, homeOf> slots_;
};

class Emitter {
 public:
  Emitter(const CLayouts& layouts, const ListingRules& rules)
      : layouts_(layouts), rules_(rules), records_(layouts.records.size()), placeFiles_(layouts.placeFiles.size(), kUnknownFile) {
    definitions_.reserve(layouts.records.size());
    for (std::size_t index = 0; index < layouts.records.size(); ++index)
      definitions_.add(layouts.records[index].cursor, static_cast<int>(index));
  }

  // The listing, given to sink a stretch at a time when there is one, else held in the lines of the Listing.
  Listing run(const std::function<void(const ListingText&)>* sink = nullptr) {
    prologue();
    collectAliases();
    for (const CXCursor& cursor : layouts_.declarations) {
      if (text_.text.size() >= kStretch) flush(sink);
      CXCursorKind kind = clang_getCursorKind(cursor);
      if (kind != CXCursor_StructDecl && kind != CXCursor_UnionDecl) continue;
      int index = recordOfDefinition(cursor);
      if (index < 0) continue;
      if (!rules_.allRecords && inSystemHeader(cursor)) continue;  // written only when a record needs it
      if (!layouts_.records[index].tag.empty() || hasAliases(index)) ensureRecord(index);
    }
    if (sink != nullptr) flush(sink);
    else keepLines();
    return std::move(out_);
  }

 private:
  struct RecordState {
    bool started = false;
    bool recordable = false;         // vx records it: a size and at least one member
    std::string name;                // its name in vx's structure table
    int firstAlias = -1;             // typedefs that name the record itself: the first in aliases_, -1 for none
    int lastAlias = -1;
    std::string primary;             // the first type name registered for it
  };

  // Gives the lines made so far to the sink, if there is one, and forgets them.
  void flush(const std::function<void(const ListingText&)>* sink) {
    if (sink == nullptr) return;
    (*sink)(text_);
    text_.text.clear();
    text_.places.clear();
  }

  // The lines made, as the Listing of a run without a sink holds them.
  void keepLines() {
    std::size_t start = 0;
    for (const ListingPlace& place : text_.places) {
      std::size_t end = text_.text.find('\n', start);
      out_.lines.push_back({text_.text.substr(start, end - start), text_.files[place.file], place.line});
      start = end + 1;
    }
  }

  // --- Places and warnings ------------------------------------------------

  // The header's file and line of a cursor, as clang's presumed location names them.
  ListingPlace placeOf(CXCursor cursor) {
    if (sameCursor(cursor, lastPlaced_)) return lastPlace_;  // a filler of a bit-field unit is placed as its bit-field
    if (sameCursor(cursor, kNullCursor)) return {};
    CXString file;
    unsigned number = 0, column = 0;
    clang_getPresumedLocation(clang_getCursorLocation(cursor), &file, &number, &column);
    ListingPlace place{number, fileIndex(clang_getCString(file))};
    clang_disposeString(file);
    lastPlaced_ = cursor;
    return lastPlace_ = place;
  }

  // The place of a field's line, as the walk took it from clang's presumed location of the field.
  ListingPlace placeOf(const CField& field) {
    if (field.placeFile >= placeFiles_.size()) return placeOf(field.cursor);  // layouts made without the walk's places
    unsigned& file = placeFiles_[field.placeFile];
    if (file == kUnknownFile) file = fileIndex(layouts_.placeFiles[field.placeFile].c_str());
    return {field.placeLine, file};
  }

  // The index of a file name in the listing's files, which it joins when it is new.
  unsigned fileIndex(const char* name) {
    if (name == nullptr) name = "";
    if (std::strcmp(text_.files[lastFile_].c_str(), name) == 0) return lastFile_;
    auto known = fileIndices_.find(name);
    if (known == fileIndices_.end()) {
      known = fileIndices_.emplace(name, static_cast<unsigned>(text_.files.size())).first;
      text_.files.push_back(name);
    }
    return lastFile_ = known->second;
  }

  void warn(CXCursor cursor, const std::string& text) {
    std::string file;
    unsigned line = 0;
    if (!clang_Cursor_isNull(cursor)) {
      CXString name;
      clang_getPresumedLocation(clang_getCursorLocation(cursor), &name, &line, nullptr);
      file = take(name);
    }
    out_.warnings.push_back(escapedFileName(file) + ":" + std::to_string(line) + ": " + text);
  }

  // A warning of what the listing leaves out although vx's file needs it: the run fails.
  void warnLoss(CXCursor cursor, const std::string& text) {
    warn(cursor, text);
    out_.incomplete = true;
  }

  // Writes a top-level line of the parts given, placed at the cursor's place.
  template <typename... Parts>
  void emit(CXCursor cursor, const Parts&... parts) {
    addLine(text_, placeOf(cursor), parts...);
  }

  // --- Names --------------------------------------------------------------

  // A name as vx stores it: 32 characters at most, as the C reader cut it (a
  // name cut alike with an earlier one gets a number; a warning says so).
  std::string vxName(const std::string& name, CXCursor cursor) {
    if (name.size() <= kNameLimit) return name;
    auto known = layouts_.vxNames.find(name);
    std::string cut = known != layouts_.vxNames.end() ? known->second : name.substr(0, kNameLimit);
    if (cut.compare(0, kNameLimit, name, 0, kNameLimit) != 0 && warnedNames_.insert(name).second)
      warn(cursor, "the name " + name + " is cut like an earlier one to 32 characters; it is written " + cut);
    return cut;
  }

  // A type word safe to begin a member or typedef text: one that vx would
  // take for a keyword is written after "struct" (vx then looks it up as a type).
  static std::string safeWord(const std::string& word) { return looksLikeKeyword(word) ? "struct " + word : word; }

  // The typedef name a typedef declaration declares, spelled once for every
  // cursor of it: all declarations of a name share what is known of it.
  TypedefName& typedefOf(CXCursor typedefCursor) {
    if (lastTypedef_ != nullptr && sameCursor(typedefCursor, lastTypedefCursor_)) return *lastTypedef_;
    lastTypedefCursor_ = typedefCursor;
    int known = typedefCursors_.find(typedefCursor);
    if (known >= 0) return *(lastTypedef_ = &typedefs_[static_cast<std::size_t>(known)]);
    CXString spelled = clang_getCursorSpelling(typedefCursor);
    const char* chars = clang_getCString(spelled);
    std::string_view name = chars != nullptr ? chars : "";
    int number = typedefNumbers_.find(name, typedefs_);
    if (number < 0) {
      number = static_cast<int>(typedefs_.size());
      TypedefName& fresh = typedefs_.emplace_back();
      fresh.name.assign(name);
      auto builtin = vxBuiltins().find(name);
      if (builtin != vxBuiltins().end()) fresh.builtinSize = builtin->second;
      typedefNumbers_.add(fresh.name, number);
    }
    clang_disposeString(spelled);
    typedefCursors_.add(typedefCursor, number);
    return *(lastTypedef_ = &typedefs_[static_cast<std::size_t>(number)]);
  }

  // The name of a typedef as vx stores it (see vxName), found the first time it is asked for.
  const std::string& vxTypedefName(CXCursor typedefCursor) { return vxNamed(typedefCursor).vx(); }

  // That name as a type word safe to begin a member or typedef text (see safeWord).
  const std::string& safeTypedefWord(CXCursor typedefCursor) { return vxNamed(typedefCursor).word(); }

  TypedefName& vxNamed(CXCursor typedefCursor) {
    TypedefName& entry = typedefOf(typedefCursor);
    if (!entry.vxKnown) {
      if (entry.name.size() > kNameLimit) {
        entry.respelled = std::make_unique<TypedefName::Respelled>();
        entry.respelled->cut = vxName(entry.name, typedefCursor);
      }
      entry.keywordLike = looksLikeKeyword(entry.vx());
      if (entry.keywordLike) {
        if (entry.respelled == nullptr) entry.respelled = std::make_unique<TypedefName::Respelled>();
        entry.respelled->safe = "struct " + entry.vx();
      }
      entry.vxKnown = true;
    }
    return entry;
  }

  // The index of the record of a definition cursor, or -1 (as recordIndexOf
  // gives it, from a table of the emitter's own that takes one look).
  int recordOfDefinition(CXCursor definition) const { return definitions_.find(definition); }

  // What the declaration of a record type declares: its record and its tag, asked of libclang once.
  const RecordDeclaration& recordDeclarationOf(CXCursor declaration) {
    if (lastRecordDeclaration_ != nullptr && sameCursor(declaration, lastRecordCursor_)) return *lastRecordDeclaration_;
    lastRecordCursor_ = declaration;
    int known = recordCursors_.find(declaration);
    if (known >= 0) return *(lastRecordDeclaration_ = &recordDeclarations_[static_cast<std::size_t>(known)]);
    recordCursors_.add(declaration, static_cast<int>(recordDeclarations_.size()));
    RecordDeclaration& fresh = *(lastRecordDeclaration_ = &recordDeclarations_.emplace_back());
    fresh.record = recordOfDefinition(clang_getCursorDefinition(declaration));
    // A record's declarations share its tag, which the C reader took from its definition.
    fresh.tag = fresh.record >= 0 ? layouts_.records[fresh.record].tag : take(clang_getCursorSpelling(declaration));
    return fresh;
  }

  // --- The prologue -------------------------------------------------------

  void prologue() {
    emit(clang_getNullCursor(), "typedef double __vx_int64;");
    emit(clang_getNullCursor(), "typedef double __vx_uint64;");
    if (!rules_.modelRules) emit(clang_getNullCursor(), "typedef long __vx_float32;");
  }

  // Adds a typedef to the aliases of a record, after those it has.
  void addAlias(int index, CXCursor cursor) {
    RecordState& state = records_[static_cast<std::size_t>(index)];
    auto at = static_cast<int>(aliases_.size());
    aliases_.push_back({cursor, -1});
    if (state.lastAlias >= 0) aliases_[static_cast<std::size_t>(state.lastAlias)].next = at;
    else state.firstAlias = at;
    state.lastAlias = at;
  }

  bool hasAliases(int index) const { return records_[static_cast<std::size_t>(index)].firstAlias >= 0; }
  CXCursor firstAlias(int index) const {
    return aliases_[static_cast<std::size_t>(records_[static_cast<std::size_t>(index)].firstAlias)].cursor;
  }

  // Every typedef whose type is a record itself is an alias of that record.
  void collectAliases() {
    for (const CXCursor& cursor : layouts_.declarations) {
      if (clang_getCursorKind(cursor) != CXCursor_TypedefDecl) continue;
      CXType type = underlyingOf(cursor);
      if (type.kind != CXType_Record) continue;
      int index = recordDeclarationOf(clang_getTypeDeclaration(type)).record;
      if (index >= 0) addAlias(index, cursor);
    }
  }

  // --- Built-in types -----------------------------------------------------

  // vx's word for a C built-in type, or empty when vx has none of its size.
  std::string builtinWord(CXType type) {
    long long size = clang_Type_getSizeOf(type);
    switch (type.kind) {
      case CXType_Void:
        return "void";
      case CXType_Bool:
      case CXType_Char_U:
      case CXType_UChar:
        return "UCHAR";
      case CXType_Char_S:
      case CXType_SChar:
        return "char";
      case CXType_Float:
        return rules_.modelRules ? "float" : "__vx_float32";
      case CXType_Double:
        return "double";
      case CXType_LongDouble:
        return size == 8 ? "double" : "";
      case CXType_UInt:
        return size == 4 ? "UINT" : unsignedWord(size);
      case CXType_Char16:
      case CXType_UShort:
      case CXType_Char32:
      case CXType_ULong:
      case CXType_ULongLong:
        return unsignedWord(size);
      case CXType_WChar:
      case CXType_Short:
      case CXType_Int:
      case CXType_Long:
      case CXType_LongLong:
        return signedWord(type.kind, size);
      default:
        return "";
    }
  }

  static std::string unsignedWord(long long size) {
    switch (size) {
      case 1:
        return "UCHAR";
      case 2:
        return "USHORT";
      case 4:
        return "ULONG";
      case 8:
        return "__vx_uint64";
      default:
        return "";
    }
  }

  static std::string signedWord(CXTypeKind kind, long long size) {
    switch (size) {
      case 1:
        return "char";
      case 2:
        return "short";
      case 4:
        return kind == CXType_Int ? "int" : "long";
      case 8:
        return "__vx_int64";
      default:
        return "";
    }
  }

  // vx's word for an integer type (an enumeration's or a wchar_t's), by size and signedness.
  std::string integerWord(CXType type) {
    CXType canonical = clang_getCanonicalType(type);
    if (canonical.kind == CXType_Enum)
      canonical = clang_getCanonicalType(clang_getEnumDeclIntegerType(clang_getTypeDeclaration(canonical)));
    std::string word = builtinWord(canonical);
    return word.empty() ? unsignedWord(clang_Type_getSizeOf(type)) : word;
  }

  // --- Typedefs -----------------------------------------------------------

  // The type a typedef name stands for, without sugar, asked of libclang once
  // per name: libclang steps through the whole chain of typedefs below a type
  // each time it gives one.
  CXType underlyingOf(CXCursor typedefCursor) {
    TypedefName& entry = typedefOf(typedefCursor);
    if (!entry.underlyingKnown) {
      entry.underlying = unsugared(clang_getTypedefDeclUnderlyingType(typedefCursor));
      entry.underlyingKnown = true;
    }
    return entry.underlying;
  }

  // What a typedef name the listing cannot have stands for: the first typedef
  // name below it that the listing could have when it was asked, or the type
  // at the end of the chain. Kept for each name of the chain, so that a long
  // chain of such names is stepped through once.
  CXType throughOf(CXCursor typedefCursor) {
    std::vector<TypedefName*> names;
    CXType type = underlyingOf(typedefCursor);
    names.push_back(&typedefOf(typedefCursor));
    while (type.kind == CXType_Typedef) {
      CXCursor inner = clang_getTypeDeclaration(type);
      TypedefName& entry = typedefOf(inner);
      if (entry.throughKnown) {
        type = entry.through;
        continue;
      }
      if (formOf(inner).kind != TypedefForm::none) break;
      names.push_back(&entry);
      type = underlyingOf(inner);
    }
    for (TypedefName* entry : names) {
      entry->through = type;
      entry->throughKnown = true;
    }
    return type;
  }

  // The form of a typedef name. The names it stands on, down to one whose
  // form is known or that names no other typedef, are formed deepest first,
  // so that a chain of any length takes no recursion.
  const TypedefForm& formOf(CXCursor typedefCursor) {
    TypedefName& known = typedefOf(typedefCursor);
    if (known.formed) return known.form;
    std::vector<std::pair<CXCursor, TypedefName*>> chain;
    for (CXCursor at = typedefCursor;;) {
      TypedefName& entry = typedefOf(at);
      if (entry.formed) break;
      entry.formed = true;
      entry.form.kind = TypedefForm::none;  // a cycle meets none
      chain.emplace_back(at, &entry);
      CXType type = underlyingOf(at);
      if (type.kind != CXType_Typedef || entry.builtinSize >= 0) break;
      at = clang_getTypeDeclaration(type);
    }
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) link->second->form = computeForm(link->first, *link->second);
    return typedefOf(typedefCursor).form;
  }

  TypedefForm computeForm(CXCursor cursor, const TypedefName& entry) {
    TypedefForm form;
    if (entry.builtinSize >= 0) {
      form.kind = entry.builtinSize == clang_Type_getSizeOf(clang_getCursorType(cursor)) ? TypedefForm::builtin : TypedefForm::none;
      form.why = "its name is one of vx's own of another size";
      return form;
    }
    std::string vx = vxTypedefName(cursor);
    return formOfType(cursor, vx, underlyingOf(cursor));
  }

  // The form of typedef name vx for the type it stands for.
  TypedefForm formOfType(CXCursor cursor, const std::string& vx, CXType type) {
    TypedefForm form;
    form.kind = TypedefForm::line;
    switch (type.kind) {
      case CXType_Typedef: {
        // Typedef names the listing cannot have are stepped through to the first it can, or to their type.
        CXCursor inner = clang_getTypeDeclaration(type);
        while (formOf(inner).kind == TypedefForm::none) {
          CXType below = throughOf(inner);
          if (below.kind != CXType_Typedef) return formOfType(cursor, vx, below);
          inner = clang_getTypeDeclaration(below);
        }
        form.text = "typedef " + safeTypedefWord(inner) + " " + vx + ";";
        return form;
      }
      case CXType_Record: {
        form.kind = TypedefForm::recordAlias;
        form.record = recordDeclarationOf(clang_getTypeDeclaration(type)).record;
        if (form.record < 0) {
          form.kind = TypedefForm::none;
          form.why = "its structure is never defined";
        }
        return form;
      }
      case CXType_Enum:  // an enumeration is the integer of its size and sign
        form.text = "typedef " + integerWord(type) + " " + vx + ";";
        return form;
      case CXType_Pointer:
      case CXType_BlockPointer: {
        int stars = 0;
        std::string word = pointeeWord(type, stars);
        form.text = "typedef " + word + " " + std::string(stars, '*') + vx + ";";
        return form;
      }
      case CXType_ConstantArray:
      case CXType_IncompleteArray: {
        if (!rules_.modelRules) {
          form.kind = TypedefForm::none;
          form.why = "an array typedef";
          return form;
        }
        Spelling element = spell(type);
        if (!element.ok || element.stars != 0 || element.count == kTooMany) {
          form.kind = TypedefForm::none;
          form.why = element.ok ? "an array typedef of more elements than vx holds" : element.why;
          return form;
        }
        // A record's spelling has its keyword already (struct __vx_record1), and
        // vx takes a dimension after a record's typedef name for part of the
        // name: the typedef names one element, as vx reads an array typedef.
        bool keyworded = element.word.rfind("struct ", 0) == 0 || element.word.rfind("union ", 0) == 0;
        form.text = keyworded ? "typedef " + element.word + " " + vx + ";"
                              : "typedef " + safeWord(element.word) + " " + vx + "[" + std::to_string(element.count) + "];";
        return form;
      }
      default: {
        std::string word = builtinWord(type);
        if (word.empty()) {
          form.kind = TypedefForm::none;
          form.why = "vx has no type of its size";
          return form;
        }
        form.text = "typedef " + word + " " + vx + ";";
        return form;
      }
    }
  }

  // Writes what a typedef name needs before a member can use it; false when
  // the name cannot be used and its type has to be spelled out. The typedef
  // lines it stands on are written deepest first, without recursion: each
  // line names the next typedef of the chain.
  bool ensureTypedef(CXCursor cursor) {
    std::vector<CXCursor> lines;  // typedefs whose line is to be written, the outermost first
    bool ready = true;            // whether the deepest of them has what it names
    for (CXCursor at = cursor;;) {
      const TypedefForm& form = formOf(at);
      TypedefName& entry = typedefOf(at);
      if (form.kind == TypedefForm::none) {
        ready = false;
        break;
      }
      if (form.kind == TypedefForm::builtin) break;
      if (form.kind == TypedefForm::recordAlias) {
        ensureRecord(form.record);
        ready = records_[form.record].recordable && entry.registered;
        break;
      }
      if (entry.registered) break;
      entry.registered = true;
      lines.push_back(at);
      if (!nextTypedef(at, at, ready)) break;
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      TypedefName& entry = typedefOf(*line);
      if (ready) {
        emit(*line, entry.form.text);
        std::string().swap(entry.form.text);  // a registered name's line is written once
        continue;
      }
      entry.registered = false;
      entry.form.kind = TypedefForm::none;
    }
    return ready;
  }

  // The typedef name a typedef line of cursor names (the first below it the
  // listing can have) into next; false when it names none, with ready false
  // when the type it names cannot be spelled.
  bool nextTypedef(CXCursor cursor, CXCursor& next, bool& ready) {
    CXType type = underlyingOf(cursor);
    while (type.kind == CXType_Typedef) {
      CXCursor inner = clang_getTypeDeclaration(type);
      if (formOf(inner).kind != TypedefForm::none) {
        next = inner;
        return true;
      }
      type = underlyingOf(inner);
    }
    if (type.kind == CXType_ConstantArray || type.kind == CXType_IncompleteArray) ready = spell(type).ok;
    return false;
  }

  // --- Types of members ---------------------------------------------------

  // The word a pointer names its target by, with the pointer's stars.
  std::string pointeeWord(CXType pointer, int& stars) {
    CXType type = pointer;
    for (;;) {
      while (type.kind == CXType_Pointer || type.kind == CXType_BlockPointer) {
        ++stars;
        type = unsugared(clang_getPointeeType(type));
      }
      if (type.kind != CXType_Typedef) break;
      // A typedef name the listing can have; else what it stands for, so that the listing stays C.
      // A pointer never makes a record be written (records point at each other): the name of
      // a record written already, else the record's tag.
      CXCursor declaration = clang_getTypeDeclaration(type);
      const TypedefForm& form = formOf(declaration);
      bool usable = form.kind == TypedefForm::recordAlias
                        ? typedefOf(declaration).registered && records_[form.record].recordable
                        : ensureTypedef(declaration);
      if (usable) return safeTypedefWord(declaration);
      type = underlyingOf(declaration);
    }
    switch (type.kind) {
      case CXType_FunctionProto:
      case CXType_FunctionNoProto:
        stars = 1;  // a function pointer is one pointer of 4 bytes
        return "void";
      case CXType_Record: {
        CXCursor declaration = clang_getTypeDeclaration(type);
        const char* keyword = clang_getCursorKind(declaration) == CXCursor_UnionDecl ? "union " : "struct ";
        const RecordDeclaration& record = recordDeclarationOf(declaration);
        if (!record.tag.empty()) return keyword + vxName(record.tag, declaration);
        int index = record.record;
        if (index >= 0 && !records_[index].primary.empty()) return safeWord(records_[index].primary);
        return "void";
      }
      case CXType_Enum:
        return integerWord(type);
      case CXType_ConstantArray:
      case CXType_IncompleteArray:
        return "void";
      default: {
        std::string word = builtinWord(type);
        return word.empty() ? "void" : word;
      }
    }
  }

  // The spelling of a member's type; the types it names are written first.
  // Typedef names the listing cannot have and array dimensions are stepped
  // through in a loop, so that a chain of them takes no recursion.
  Spelling spell(CXType type) {
    long long count = 1;  // the elements of the dimensions stepped through
    bool array = false;
    for (;;) {
      type = unsugared(type);
      if (type.kind == CXType_Typedef) {
        CXCursor declaration = clang_getTypeDeclaration(type);
        if (ensureTypedef(declaration)) {
          Spelling spelling;
          spelling.ok = true;
          spelling.word = safeTypedefWord(declaration);
          return withDimensions(spelling, count, array);
        }
        type = underlyingOf(declaration);
      } else if (type.kind == CXType_ConstantArray || type.kind == CXType_IncompleteArray) {
        // clang gives a dimension of 2^31 or more on a 32-bit target as a negative number.
        count = elementsOf(count, type.kind == CXType_ConstantArray ? clang_getArraySize(type) : 0);
        array = true;
        type = clang_getArrayElementType(type);
      } else {
        return withDimensions(spellElement(type), count, array);
      }
    }
  }

  // The product of two element counts; kTooMany when one is (but none is 0) or the product is beyond vx's.
  static long long elementsOf(long long count, long long dimension) {
    if (count == 0 || dimension == 0) return 0;
    long long product = 0;
    if (count < 0 || dimension < 0 || __builtin_mul_overflow(count, dimension, &product) || product > kLargestCount)
      return kTooMany;
    return product;
  }

  // A spelling with the element count of the dimensions around it.
  static Spelling withDimensions(Spelling spelling, long long count, bool array) {
    if (!array) return spelling;
    spelling.count = elementsOf(spelling.count, count);
    spelling.array = true;
    return spelling;
  }

  // The spelling of a type that is no typedef name and no array.
  Spelling spellElement(CXType type) {
    Spelling spelling;
    switch (type.kind) {
      case CXType_Pointer:
      case CXType_BlockPointer:
        spelling.ok = true;
        spelling.word = pointeeWord(type, spelling.stars);
        return spelling;
      case CXType_Record:
        return spellRecord(type);
      case CXType_Enum:
        spelling.ok = true;
        spelling.word = integerWord(type);
        return spelling;
      default:
        break;
    }
    spelling.word = builtinWord(type);
    spelling.ok = true;
    if (spelling.word.empty() || spelling.word == "void") {
      long long size = clang_Type_getSizeOf(type);
      if (size <= 0) {
        spelling.ok = false;
        spelling.why = "its type has no size";
        return spelling;
      }
      spelling.word = "char";  // bytes of a type vx has no word for (long double, vectors)
      spelling.count = size;
      spelling.array = true;
      spelling.bytesOf = take(clang_getTypeSpelling(type));
    }
    return spelling;
  }

  Spelling spellRecord(CXType type) {
    Spelling spelling;
    int index = recordDeclarationOf(clang_getTypeDeclaration(type)).record;
    if (index < 0) {
      spelling.why = "its structure is never defined";
      return spelling;
    }
    if (layouts_.records[index].tag.empty() && !hasAliases(index) && records_[index].name.empty())
      records_[index].name = layouts_.records[index].madeName;
    ensureRecord(index);
    const RecordState& state = records_[index];
    if (!state.recordable) {
      long long size = layouts_.records[index].size;
      if (size <= 0) {
        spelling.why = "its structure has no member vx can lay out";
        return spelling;
      }
      spelling.ok = true;  // the record's bytes, where vx cannot hold the record itself
      spelling.word = "char";
      spelling.count = size;
      spelling.array = true;
      return spelling;
    }
    spelling.ok = true;
    if (!state.primary.empty()) {
      spelling.word = safeWord(state.primary);
    } else {
      spelling.word = std::string(layouts_.records[index].isUnion ? "union " : "struct ") + state.name;
    }
    return spelling;
  }

  // --- Records ------------------------------------------------------------

  // The open bit-field unit of a body.
  struct Unit {
    bool open = false;
    long long size = 0;
    long long bits = 0;
    std::string word;
    CXCursor cursor{};
  };

  struct Body {
    bool isUnion = false;
    std::string indent;
    Lines lines;
    Unit unit;
    int fillers = 0;
    int members = 0;      // the header's members written
    int depth = 0;        // of nested bodies around it
    std::size_t records = 0;  // vx's member records of this body: members, fillers, nested holders
    // The target's layout: vx's running offset (a union's largest member), the
    // padding members counted, the record's name for messages, and why vx
    // cannot hold the body as the target lays it out (empty while it can).
    long long offset = 0;
    int pads = 0;
    std::string owner;
    std::string problem;
  };

  // Room in a body's lines for about the lines of a record's fields, taken at once.
  static void reserveLines(Body& body, const CRecord& record) {
    std::size_t lines = record.fields.size() + 2;
    body.lines.places.reserve(lines);
    body.lines.text.reserve(lines * (body.indent.size() + 28));
  }

  void ensureRecord(int index) {
    RecordState& state = records_[index];
    if (state.started) return;
    state.started = true;
    const CRecord& record = layouts_.records[index];
    if (record.size < 0) {
      std::string name = !record.tag.empty()                   ? record.tag
                         : hasAliases(index) ? typedefOf(firstAlias(index)).name
                                                            : "(unnamed)";
      warn(record.cursor, std::string(record.isUnion ? "the union " : "the structure ") + name + " is left out: " +
                              (record.problem.empty() ? "clang gives it no layout" : record.problem));
      return;
    }
    if (record.size > kLargestCount) {
      warnLoss(record.cursor, std::string(record.isUnion ? "the union " : "the structure ") +
                                  (record.tag.empty() ? "(unnamed)" : record.tag) + " is left out: it is larger than vx holds (" +
                                  std::to_string(kLargestCount) + " bytes)");
      return;
    }
    if (state.name.empty())
      state.name = record.tag.empty() ? "" : vxName(record.tag, record.cursor);
    Body body;
    body.isUnion = record.isUnion;
    body.indent = "    ";
    body.owner = shownName(index);
    reserveLines(body, record);
    writeFields(record, body);
    if (!body.problem.empty()) {
      warn(record.cursor, std::string(record.isUnion ? "the union " : "the structure ") + body.owner +
                              " is left out: " + body.problem + "; members of its type are written as bytes");
      out_.incomplete = true;  // vx's model cannot hold the target's layout of it
      return;
    }
    if (body.members == 0) return;
    if (body.records > kMemberLimit) {
      warn(record.cursor, "the structure " + (record.tag.empty() ? state.name : record.tag) + " is left out: it has " +
                              std::to_string(body.records) + " members, vx holds " +
                              std::to_string(kMemberLimit) + "; members of its type are written as bytes");
      return;
    }
    state.recordable = true;
    std::vector<std::string> names = aliasNames(index);
    if (state.name.empty() && names.empty()) {
      state.recordable = false;
      return;
    }
    const char* keyword = record.isUnion ? "union" : "struct";
    if (state.name.empty()) {
      state.name = names.back();
      emit(record.cursor, "typedef ", keyword, " {");
    } else {
      emit(record.cursor, names.empty() ? "" : "typedef ", keyword, ' ', state.name, " {");
    }
    appendLines(text_, body.lines);
    closeRecord(index, names);
  }

  // The type names of the record's aliases, the one that names an anonymous record last.
  std::vector<std::string> aliasNames(int index) {
    std::vector<std::string> names;
    for (int at = records_[index].firstAlias; at >= 0; at = aliases_[static_cast<std::size_t>(at)].next) {
      CXCursor alias = aliases_[static_cast<std::size_t>(at)].cursor;
      TypedefName& entry = typedefOf(alias);
      if (entry.builtinSize >= 0) continue;
      entry.formed = true;
      entry.form.kind = TypedefForm::recordAlias;
      entry.form.record = index;
      names.push_back(vxTypedefName(alias));
      entry.registered = true;
    }
    if (names.size() > 1 && layouts_.records[index].tag.empty()) std::rotate(names.begin(), names.begin() + 1, names.end());
    return names;
  }

  // The closing line with the alias names that fit on it, then a typedef line for each other.
  void closeRecord(int index, const std::vector<std::string>& names) {
    const CRecord& record = layouts_.records[index];
    CXCursor end = hasAliases(index) ? firstAlias(index) : record.cursor;
    if (names.empty()) {
      ListingPlace place = placeOf(record.cursor);
      unsigned number = 0;  // the line of the closing brace
      clang_getPresumedLocation(clang_getRangeEnd(clang_getCursorExtent(record.cursor)), nullptr, &number, nullptr);
      if (number != 0) place.line = number;
      addLine(text_, place, "};");
      return;
    }
    const std::string& last = names.back();
    std::string list;
    std::vector<std::string> rest;
    for (std::size_t at = 0; at + 1 < names.size(); ++at) {
      if (list.size() + names[at].size() + last.size() < kClosingLimit) {
        list += names[at] + ", ";
      } else {
        rest.push_back(names[at]);
      }
    }
    emit(end, "} ", list, last, ';');
    records_[index].primary = last;
    for (const std::string& name : rest) emit(end, "typedef ", safeWord(last), ' ', name, ';');
  }

  // The name a message gives a record: its tag, its first typedef name, or the name the listing makes up.
  std::string shownName(int index) {
    const CRecord& record = layouts_.records[index];
    if (!record.tag.empty()) return record.tag;
    if (hasAliases(index)) return typedefOf(firstAlias(index)).name;
    return record.madeName.empty() ? "(unnamed)" : record.madeName;
  }

  void writeFields(const CRecord& record, Body& body) {
    if (rules_.layout == LayoutMode::abi) {
      writeTargetFields(record, body);
      return;
    }
    for (const CField& field : record.fields) {
      if (field.bitField) {
        writeBitField(field, body);
      } else {
        closeUnit(body);
        writeField(field, body);
      }
    }
    closeUnit(body);
  }

  // A member of an anonymous record type without a dimension (of type
  // fieldType) is the nested body itself.
  bool nestsInline(CXType fieldType) {
    CXType type = unsugared(fieldType);
    if (type.kind != CXType_Record) return false;
    const RecordDeclaration& declaration = recordDeclarationOf(clang_getTypeDeclaration(type));
    if (!declaration.tag.empty()) return false;
    int index = declaration.record;
    return index >= 0 && !hasAliases(index);
  }

  // True for a member (of type fieldType) of a record type that takes no
  // bytes (its members are flexible arrays).
  static bool emptyRecord(const CField& field, CXType fieldType) {
    if (field.size != 0) return false;
    CXType type = clang_getCanonicalType(fieldType);
    while (type.kind == CXType_ConstantArray || type.kind == CXType_IncompleteArray)
      type = clang_getCanonicalType(clang_getArrayElementType(type));
    return type.kind == CXType_Record;
  }

  void writeField(const CField& field, Body& body) {
    CXType type = clang_getCursorType(field.cursor);
    if (emptyRecord(field, type)) {  // vx gives every record a byte at least: bytes of none
      addLine(body.lines, placeOf(field), body.indent, "char ", field.name, "[0];");
      ++body.members;
      ++body.records;
      return;
    }
    // Past the deepest body vx reads, an anonymous record goes to the top level as __vx_recordN.
    if (nestsInline(type) && body.depth < kDeepestNesting) {
      writeNested(field, type, body);
      return;
    }
    Spelling spelling = spell(type);
    if (!spelling.ok) {
      warn(field.cursor, "the member " + field.name + " is left out: " + spelling.why);
      return;
    }
    if ((spelling.array && spelling.count == kTooMany) || field.size > kLargestCount) {
      warnLoss(field.cursor, "the member " + field.name + " is left out: it is larger than vx holds (" +
                                 std::to_string(kLargestCount) + " elements or bytes)");
      return;
    }
    if (!spelling.bytesOf.empty()) {
      std::string text = spelling.word + " " + std::string(spelling.stars, '*') + field.name;
      if (spelling.array) text += "[" + std::to_string(spelling.count) + "]";
      warn(field.cursor, "the member " + field.name + " is written as " + text + ": vx has no type for " + spelling.bytesOf);
    }
    Stars stars{spelling.stars};
    if (spelling.array)
      addLine(body.lines, placeOf(field), body.indent, spelling.word, ' ', stars, field.name, '[', spelling.count, "];");
    else
      addLine(body.lines, placeOf(field), body.indent, spelling.word, ' ', stars, field.name, ';');
    ++body.members;
    ++body.records;
  }

  // A member of an anonymous record type (fieldType) written as the nested body itself.
  void writeNested(const CField& field, CXType fieldType, Body& body) {
    CXCursor declaration = clang_getTypeDeclaration(unsugared(fieldType));
    int index = recordDeclarationOf(declaration).record;
    const CRecord& record = layouts_.records[index];
    Body nested;
    nested.isUnion = record.isUnion;
    nested.depth = body.depth + 1;
    // Deep nesting stops indenting, so that member lines stay within vx's read of 298 characters.
    nested.indent = body.indent.size() < kMaxIndent ? body.indent + "    " : body.indent;
    nested.owner = body.owner;
    reserveLines(nested, record);
    writeFields(record, nested);
    if (!nested.problem.empty()) {
      warn(field.cursor, "the member " + field.name + " of " + body.owner + " is written as bytes: " + nested.problem);
      out_.incomplete = true;  // vx's model cannot hold the target's layout of it
      addLine(body.lines, placeOf(field), body.indent, "char ", field.name, '[', record.size, "];");
      ++body.members;
      ++body.records;
      return;
    }
    if (nested.members == 0) {
      warn(field.cursor, "the member " + field.name + " is left out: its structure has no member vx can lay out");
      return;
    }
    if (nested.records > kMemberLimit) {
      warn(field.cursor, "the member " + field.name + " is written as bytes: its structure has more members than vx holds");
      addLine(body.lines, placeOf(field), body.indent, "char ", field.name, '[', record.size, "];");
      ++body.members;
      ++body.records;
      return;
    }
    addLine(body.lines, placeOf(record.cursor), body.indent, record.isUnion ? "union {" : "struct {");
    appendLines(body.lines, nested.lines);
    addLine(body.lines, placeOf(field), body.indent, "} ", field.name, ';');
    ++body.members;
    ++body.records;
  }

  // The word of a bit-field's unit: its type's own when vx takes it as a plain type of that size.
  std::string bitFieldWord(const CField& field) {
    CXType type = unsugared(clang_getCursorType(field.cursor));
    CXCursor declaration = type.kind == CXType_Typedef ? clang_getTypeDeclaration(type) : clang_getNullCursor();
    if (type.kind == CXType_Typedef && ensureTypedef(declaration)) {
      const TypedefName& entry = vxNamed(declaration);
      if (!entry.keywordLike) return entry.vx();
    }
    return integerWord(type);
  }

  // A bit-field in the platform's units: a unit of its type's size holds the
  // bit-fields of that size that fit in it; a filler completes a unit before
  // another one begins, so that vx's units close where C's do.
  void writeBitField(const CField& field, Body& body) {
    Unit& unit = body.unit;
    long long width = field.bitWidth;
    if (width == 0) {
      closeUnit(body);
      return;
    }
    if (!(unit.open && unit.size == field.size && unit.bits + width <= field.size * 8)) {
      closeUnit(body);
      unit.open = true;
      unit.size = field.size;
      unit.bits = 0;
      unit.word = bitFieldWord(field);
      unit.cursor = field.cursor;
    }
    if (field.padding)
      addLine(body.lines, placeOf(field), body.indent, unit.word, ' ', fillerName(body), " : ", width, ';');
    else
      addLine(body.lines, placeOf(field), body.indent, unit.word, ' ', field.name, " : ", width, ';');
    unit.bits += width;
    ++body.records;
    if (!field.padding) ++body.members;
    if (body.isUnion) closeUnit(body);  // every member of a union begins at bit 0
  }

  std::string fillerName(Body& body) { return "__vx_fill" + std::to_string(++body.fillers); }

  void closeUnit(Body& body) {
    Unit& unit = body.unit;
    if (!unit.open) return;
    unit.open = false;
    long long rest = unit.size * 8 - unit.bits;
    if (rest <= 0) return;
    addLine(body.lines, placeOf(unit.cursor), body.indent, unit.word, ' ', fillerName(body), " : ", rest, ';');
    ++body.records;
  }

  // --- The target's layout -----------------------------------------------

  // A bit-field unit of the target's layout as vx holds it: its byte offset in
  // the body and its size in bytes.
  struct TargetUnit {
    long long offset = 0;
    long long size = 0;
  };

  // The units that can hold a bit-field, in the order of choice: at most 27
  // (one aligned and up to SIZE more starts for each of at most five sizes of
  // 1 to 8 bytes, the field's own and 1, 2, 4 and 8), held without the heap.
  struct UnitChoices {
    TargetUnit units[32];
    std::size_t count = 0;
    void add(TargetUnit unit) {
      if (count < std::size(units)) units[count++] = unit;
    }
    const TargetUnit* begin() const { return units; }
    const TargetUnit* end() const { return units + count; }
  };

  // The members of a record where the target places them: a padding member
  // before each member the target places after vx's running offset, runs of
  // bit-fields in units placed so that every bit lies where clang puts it, and
  // padding at the end up to clang's size. A union's members all lie at 0.
  void writeTargetFields(const CRecord& record, Body& body) {
    const std::vector<CField>& fields = record.fields;
    for (std::size_t at = 0; at < fields.size() && body.problem.empty();) {
      const CField& field = fields[at];
      if (field.bitOffset < 0) {
        body.problem = "clang gives no offset for its member " + field.name;
        return;
      }
      if (field.bitField && body.isUnion) {
        writeUnionBitField(record, field, body);
        ++at;
      } else if (field.bitField) {
        std::size_t end = at;
        while (end < fields.size() && fields[end].bitField) ++end;
        writeBitFieldRun(record, at, end, body);
        at = end;
      } else {
        if (!body.isUnion && !padTo(field.bitOffset / 8, field.name, body)) return;
        int before = body.members;
        writeField(field, body);
        if (body.members != before) advance(body, field.size);
        ++at;
      }
    }
    if (body.problem.empty()) padToSize(record, body);
  }

  // Moves vx's running offset over a member of size bytes just written (a union keeps its largest).
  static void advance(Body& body, long long size) {
    body.offset = body.isUnion ? std::max(body.offset, size) : body.offset + size;
  }

  // A padding member of bytes bytes.
  void writePad(long long bytes, Body& body) {
    addLine(body.lines, ListingPlace{}, body.indent, "UCHAR ", kSdfPaddingPrefix, ++body.pads, '[', bytes, "];");
    ++body.records;
    advance(body, bytes);
  }

  // Pads a structure's body up to the offset where the target places the
  // member named; false (the body's problem said) when vx is past it already.
  bool padTo(long long offset, const std::string& member, Body& body) {
    if (offset < body.offset) {
      body.problem = "the target places its member " + member + " at offset " + std::to_string(offset) +
                     ", inside the member before it";
      return false;
    }
    if (offset > body.offset) writePad(offset - body.offset, body);
    return true;
  }

  // The end of a body: a structure padded up to clang's size; a union larger
  // than its largest member gets one padding member of its whole size.
  void padToSize(const CRecord& record, Body& body) {
    if (body.members == 0) return;
    if (body.isUnion) {
      if (record.size > body.offset) writePad(record.size, body);
    } else if (record.size < body.offset) {
      body.problem = "its members take " + std::to_string(body.offset) + " bytes, more than its size of " +
                     std::to_string(record.size);
    } else if (record.size > body.offset) {
      writePad(record.size - body.offset, body);
    }
  }

  // True for a bit-field of a signed integer type (an enumeration's by its integer type).
  static bool signedBitField(const CField& field) {
    CXType type = clang_getCanonicalType(clang_getCursorType(field.cursor));
    if (type.kind == CXType_Enum) type = clang_getCanonicalType(clang_getEnumDeclIntegerType(clang_getTypeDeclaration(type)));
    switch (type.kind) {
      case CXType_Char_S:
      case CXType_SChar:
      case CXType_WChar:
      case CXType_Short:
      case CXType_Int:
      case CXType_Long:
      case CXType_LongLong:
        return true;
      default:
        return false;
    }
  }

  // The word of a bit-field in a unit of size bytes: its own type's when that
  // is the unit's size, else vx's word of that size and of the field's sign.
  std::string unitWord(const CField& field, long long size) {
    if (size == field.size) return bitFieldWord(field);
    return signedBitField(field) ? signedWord(CXType_Long, size) : unsignedWord(size);
  }

  // One line of a bit-field unit: a field, or a filler when field is null.
  // The readers take a bit-field's width from its name, which vx keeps to 32
  // characters: a long name is written with its width joined (name:3), and
  // one too long even so is cut to leave room for it (a warning says so).
  void writeUnitLine(const std::string& word, const CField* field, long long width, CXCursor cursor, Body& body) {
    std::string filler = field == nullptr ? fillerName(body) : std::string();
    const std::string& name = field == nullptr ? filler : field->name;
    Decimal bits(width);
    if (name.size() + 3 + bits.size <= kNameLimit) {
      addLine(body.lines, placeOf(cursor), body.indent, word, ' ', name, " : ", bits, ';');
    } else if (name.size() + 1 + bits.size <= kNameLimit) {
      addLine(body.lines, placeOf(cursor), body.indent, word, ' ', name, ':', bits, ';');
    } else {
      std::string suffix = ":" + std::to_string(width);
      std::string declarator = name.substr(0, kNameLimit - suffix.size()) + suffix;
      warn(cursor, "the bit-field " + name + " of " + body.owner + " is written " + declarator +
                       ": vx keeps a member's name to " + std::to_string(kNameLimit) +
                       " characters, and its width is part of it");
      addLine(body.lines, placeOf(cursor), body.indent, word, ' ', declarator, ';');
    }
    ++body.records;
    if (field != nullptr) ++body.members;
  }

  // The bit-fields of a run that hold bits, in the order of the header.
  static std::vector<const CField*> namedBitFields(const CRecord& record, std::size_t first, std::size_t end) {
    std::vector<const CField*> run;
    for (std::size_t at = first; at < end; ++at) {
      if (record.fields[at].bitWidth > 0 && !record.fields[at].padding) run.push_back(&record.fields[at]);
    }
    return run;
  }

  // A run of bit-fields of a structure (fields first to end): each unit is
  // placed at or after vx's running offset and ends at the latest where the
  // member after the run begins; fillers take the bits the target leaves
  // unused, padding members the bytes between units.
  void writeBitFieldRun(const CRecord& record, std::size_t first, std::size_t end, Body& body) {
    std::vector<const CField*> run = namedBitFields(record, first, end);
    long long limit = end < record.fields.size() ? record.fields[end].bitOffset / 8 : record.size;
    std::vector<TargetUnit> plan;
    std::set<std::pair<std::size_t, long long>> failed;
    if (!planUnits(run, 0, body.offset, limit, plan, failed)) {
      body.problem = unplaceable(run, body.offset, limit);
      return;
    }
    std::size_t at = 0;
    for (const TargetUnit& unit : plan) {
      padTo(unit.offset, run[at]->name, body);
      std::size_t head = at;
      std::string word = unitWord(*run[at], unit.size);  // the unit's: its first bit-field's
      long long used = 0;
      for (; at < run.size() && inUnit(unit, used, *run[at]); ++at) {
        long long bit = run[at]->bitOffset - unit.offset * 8;
        if (bit > used) writeUnitLine(word, nullptr, bit - used, run[at]->cursor, body);
        if (at == head)
          writeUnitLine(word, run[at], run[at]->bitWidth, run[at]->cursor, body);
        else
          writeUnitLine(unitWord(*run[at], unit.size), run[at], run[at]->bitWidth, run[at]->cursor, body);
        used = bit + run[at]->bitWidth;
      }
      if (used < unit.size * 8) writeUnitLine(word, nullptr, unit.size * 8 - used, run[at - 1]->cursor, body);
      body.offset = unit.offset + unit.size;
    }
  }

  // True when a bit-field lies in a unit after the bits used of it.
  static bool inUnit(const TargetUnit& unit, long long used, const CField& field) {
    return field.bitOffset >= unit.offset * 8 + used && field.bitOffset + field.bitWidth <= (unit.offset + unit.size) * 8;
  }

  // True when the unit holds the bit-field and ends within the run's bytes
  // without cutting a later bit-field of it in two.
  static bool unitFits(const std::vector<const CField*>& run, std::size_t at, long long limit, const TargetUnit& unit) {
    if (!inUnit(unit, 0, *run[at]) || unit.offset + unit.size > limit) return false;
    long long end = (unit.offset + unit.size) * 8;
    for (std::size_t later = at + 1; later < run.size() && run[later]->bitOffset < end; ++later) {
      if (run[later]->bitOffset + run[later]->bitWidth > end) return false;
    }
    return true;
  }

  // The units that can hold the bit-field run[at] (and the ones after it that
  // they take in whole), at or after offset `from` and ending by `limit`, in
  // the order of choice: of its type's size first (aligned as the target
  // aligns it, then at each start that holds it), then of 1, 2, 4 and 8 bytes.
  static UnitChoices unitCandidates(const std::vector<const CField*>& run, std::size_t at, long long from, long long limit) {
    const CField& field = *run[at];
    long long sizes[5] = {field.size};
    std::size_t count = 1;
    for (long long size : {1, 2, 4, 8}) {
      if (size != field.size) sizes[count++] = size;
    }
    UnitChoices units;
    for (long long size : sizes) {
      if (size < 1 || size > 8) continue;
      long long aligned = field.bitOffset / (8 * size) * size;
      if (aligned >= from && unitFits(run, at, limit, {aligned, size})) units.add({aligned, size});
      for (long long offset = field.bitOffset / 8; offset >= from && offset > field.bitOffset / 8 - size; --offset) {
        if (offset != aligned && unitFits(run, at, limit, {offset, size})) units.add({offset, size});
      }
    }
    return units;
  }

  // The units of the run from run[at] on, at or after offset `from`: for each
  // the first candidate after which the rest of the run can be placed too.
  // False when none can; failed remembers the places already found so.
  static bool planUnits(const std::vector<const CField*>& run, std::size_t at, long long from, long long limit,
                        std::vector<TargetUnit>& plan, std::set<std::pair<std::size_t, long long>>& failed) {
    if (at == run.size()) return true;
    if (failed.count({at, from}) != 0) return false;
    for (const TargetUnit& unit : unitCandidates(run, at, from, limit)) {
      std::size_t next = at;
      while (next < run.size() && inUnit(unit, 0, *run[next])) ++next;
      plan.push_back(unit);
      if (planUnits(run, next, unit.offset + unit.size, limit, plan, failed)) return true;
      plan.pop_back();
    }
    failed.insert({at, from});
    return false;
  }

  // Why no units hold the run: the first bit-field that lies across every
  // unit vx could give it where the ones before it leave room.
  static std::string unplaceable(const std::vector<const CField*>& run, long long from, long long limit) {
    const CField* culprit = run.front();
    std::vector<TargetUnit> plan;
    std::set<std::pair<std::size_t, long long>> failed;
    for (std::size_t count = 1; count <= run.size(); ++count) {
      std::vector<const CField*> part(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(count));
      plan.clear();
      failed.clear();
      if (!planUnits(part, 0, from, limit, plan, failed)) {
        culprit = run[count - 1];
        break;
      }
    }
    return "vx's bit-field units cannot hold its bit-field " + culprit->name + " (" +
           std::to_string(culprit->bitWidth) + " bits at bit " + std::to_string(culprit->bitOffset) +
           ") where the target places it";
  }

  // A bit-field of a union: a unit of its own at offset 0, of its type's size
  // where the union is as large, else of the smallest size that holds it.
  void writeUnionBitField(const CRecord& record, const CField& field, Body& body) {
    if (field.bitWidth == 0 || field.padding) return;
    long long size = field.size;
    for (long long smaller : {1, 2, 4, 8}) {
      if (size <= record.size) break;
      if (smaller * 8 >= field.bitWidth) size = smaller;
    }
    if (field.bitOffset != 0 || size > record.size || size * 8 < field.bitWidth) {
      body.problem = "vx's bit-field units cannot hold its bit-field " + field.name + " where the target places it";
      return;
    }
    std::string word = unitWord(field, size);
    writeUnitLine(word, &field, field.bitWidth, field.cursor, body);
    if (field.bitWidth < size * 8) writeUnitLine(word, nullptr, size * 8 - field.bitWidth, field.cursor, body);
    advance(body, size);
  }

  // The longest text of alias names on a closing line (vx reads a member line of 298 characters).
  static constexpr std::size_t kClosingLimit = 240;
  // The most members vx holds in one record (a nested body's lines count in its own).
  static constexpr std::size_t kMemberLimit = 500;
  // The deepest indentation of a member line.
  static constexpr std::size_t kMaxIndent = 32;
  // The most elements and bytes of a member vx holds (its sizes are 32-bit signed).
  static constexpr long long kLargestCount = 2147483647;
  // The count of more elements than vx holds.
  static constexpr long long kTooMany = -1;
  // The deepest nested body vx reads: 64 bodies deep with the record's own.
  static constexpr int kDeepestNesting = 63;

  const CLayouts& layouts_;
  ListingRules rules_;
  std::vector<RecordState> records_;
  // The aliases of the records, each with the next of its record (-1 for none):
  // one array where a vector for each record took a block of its own.
  struct Alias {
    CXCursor cursor;
    int next;
  };
  std::vector<Alias> aliases_;
  std::deque<TypedefName> typedefs_;  // a deque: references stay valid as it grows
  CXCursor lastTypedefCursor_ = clang_getNullCursor();  // the cursor typedefOf was asked last, and its answer
  TypedefName* lastTypedef_ = nullptr;
  NameTable typedefNumbers_;  // typedef name -> its index in typedefs_
  CursorTable typedefCursors_;                           // typedef declaration -> its index in typedefs_
  std::deque<RecordDeclaration> recordDeclarations_;
  CursorTable recordCursors_;  // declaration of a record type -> its index in recordDeclarations_
  CXCursor lastRecordCursor_ = clang_getNullCursor();  // the cursor recordDeclarationOf was asked last, and its answer
  RecordDeclaration* lastRecordDeclaration_ = nullptr;
  CursorTable definitions_;    // definition of a record -> its index in the layouts' records
  std::set<std::string> warnedNames_;
  ListingText text_;  // the lines made and not yet given to the sink
  std::unordered_map<std::string, unsigned> fileIndices_{{"", 0}};  // text_.files by name
  unsigned lastFile_ = 0;  // the file of the line placed last
  static constexpr unsigned kUnknownFile = ~0u;
  std::vector<unsigned> placeFiles_;  // the listing's file of each of the layouts' placeFiles, kUnknownFile until met
  CXCursor lastPlaced_ = clang_getNullCursor();  // the cursor placeOf placed last, and its place
  ListingPlace lastPlace_;
  Listing out_;
};

}  // namespace

Listing emitListing(const CLayouts& layouts, const ListingRules& rules) { return Emitter(layouts, rules).run(); }

Listing emitListing(const CLayouts& layouts, const ListingRules& rules, const std::function<void(const ListingText&)>& sink) {
  return Emitter(layouts, rules).run(&sink);
}
