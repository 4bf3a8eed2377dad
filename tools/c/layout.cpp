#include "c/layout.h"

#include <clang-c/Index.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "c/offsets.h"
#include "check_prelude.h"
#include "programs/programs.h"
#include "sdf/file.h"

namespace {

// The name of the text that includes the prelude and the header.
constexpr char kMainName[] = "sdfdump-check.c";

// What the search for declarations with errors has found of each record
// definition: the first one its layout stands on, or a null cursor.
struct InvalidSearch {
  std::map<unsigned, std::vector<std::pair<CXCursor, CXCursor>>> records;  // by cursor hash
  std::vector<std::pair<CXFile, unsigned>> errors;  // where clang's errors lie: file and offset
};

// The places of clang's errors in a unit, for the search.
std::vector<std::pair<CXFile, unsigned>> errorPlaces(CXTranslationUnit unit) {
  std::vector<std::pair<CXFile, unsigned>> places;
  forEachError(unit, [&](CXDiagnostic diagnostic) {
    CXFile file = nullptr;
    unsigned offset = 0;
    clang_getExpansionLocation(clang_getDiagnosticLocation(diagnostic), &file, nullptr, nullptr, &offset);
    if (file != nullptr) places.emplace_back(file, offset);
    return true;
  });
  return places;
}

// True when one of clang's errors lies in the text of a declaration: clang
// may have dropped what it could not read (a body with an unknown word before
// a member can come out empty and valid).
bool errorWithin(const InvalidSearch& search, CXCursor cursor) {
  if (search.errors.empty()) return false;
  CXSourceRange extent = clang_getCursorExtent(cursor);
  CXFile file = nullptr, endFile = nullptr;
  unsigned start = 0, end = 0;
  clang_getExpansionLocation(clang_getRangeStart(extent), &file, nullptr, nullptr, &start);
  clang_getExpansionLocation(clang_getRangeEnd(extent), &endFile, nullptr, nullptr, &end);
  if (file == nullptr || endFile == nullptr || !clang_File_isEqual(file, endFile)) return false;
  for (const auto& [errorFile, offset] : search.errors) {
    if (offset >= start && offset <= end && clang_File_isEqual(errorFile, file)) return true;
  }
  return false;
}

// The state of one walk over a translation unit.
struct Walk {
  CXTranslationUnit unit = nullptr;
  CXFile header = nullptr;
  CLayouts* layouts = nullptr;
  InvalidSearch invalidSearch;
  std::unordered_map<std::string, unsigned> placeFiles;  // CLayouts::placeFiles by name
  const char* lastPlaceName = nullptr;  // the name placeFileOf was given last, and its index
  unsigned lastPlaceFile = 0;
};

int recordOf(Walk& walk, CXCursor definition);

// The line of a location where the header's text has it; 0 when it lies in another file.
int headerLine(const Walk& walk, CXSourceLocation location) {
  CXFile file = nullptr;
  unsigned line = 0;
  clang_getExpansionLocation(location, &file, &line, nullptr, nullptr);
  if (file == nullptr || walk.header == nullptr || !clang_File_isEqual(file, walk.header)) return 0;
  return static_cast<int>(line);
}

// The file and line a location stands in, whichever file it is.
void placeOf(CXSourceLocation location, std::string& path, int& line) {
  CXFile file = nullptr;
  unsigned number = 0;
  clang_getExpansionLocation(location, &file, &number, nullptr, nullptr);
  path = file ? take(clang_getFileName(file)) : "";
  line = static_cast<int>(number);
}

// Fills what vx's model needs of a field's type: its element kind, element
// count and element size, and whether a typedef of an array type hid a dimension.
void describeElement(Walk& walk, CXType type, CField& field) {
  // Without an array the type is its canonical one: libclang walks a chain of
  // typedefs whole for each type it gives, so the chain is not stepped through.
  if (clang_getCanonicalType(type).kind != CXType_ConstantArray) type = clang_getCanonicalType(type);
  for (;;) {
    type = unsugared(type);
    if (type.kind == CXType_Typedef) {
      CXType underlying = unsugared(clang_getTypedefDeclUnderlyingType(clang_getTypeDeclaration(type)));
      // vx gives a typedef of an array the size of its element type.
      while (underlying.kind == CXType_ConstantArray) {
        field.typedefDimension = true;
        underlying = unsugared(clang_getArrayElementType(underlying));
      }
      type = underlying;
    } else if (type.kind == CXType_ConstantArray) {
      field.elementCount *= clang_getArraySize(type);
      type = clang_getArrayElementType(type);
    } else {
      break;
    }
  }
  long long size = clang_Type_getSizeOf(type);
  field.elementSize = size > 0 ? size : 0;
  CXType canonical = clang_getCanonicalType(type);
  if (canonical.kind == CXType_Float) {
    field.element = CElementKind::floating;
  } else if (canonical.kind == CXType_Record) {
    CXCursor definition = clang_getCursorDefinition(clang_getTypeDeclaration(canonical));
    if (!clang_Cursor_isNull(definition)) {
      field.element = CElementKind::record;
      field.record = recordOf(walk, definition);
    }
  }
}

// One field of a record through the C interface (but its offset and the name of an anonymous member).
CField fieldOf(Walk& walk, CXCursor cursor) {
  CField field;
  field.cursor = cursor;
  field.name = take(clang_getCursorSpelling(cursor));
  CXType type = clang_getCursorType(cursor);
  field.bitField = clang_Cursor_isBitField(cursor) != 0;
  field.anonymous = field.name.empty() && !field.bitField && clang_getCanonicalType(type).kind == CXType_Record;
  if (field.bitField) field.bitWidth = clang_getFieldDeclBitWidth(cursor);
  field.padding = field.bitField && field.name.empty();
  long long size = clang_Type_getSizeOf(type);
  if (clang_getCanonicalType(type).kind == CXType_IncompleteArray) size = 0;  // a flexible member takes no bytes
  field.size = size >= 0 ? size : -1;
  CXSourceRange extent = clang_getCursorExtent(cursor);
  field.firstLine = headerLine(walk, clang_getRangeStart(extent));
  field.lastLine = headerLine(walk, clang_getRangeEnd(extent));
  describeElement(walk, type, field);
  return field;
}

// Whether a kind of reading through clang's C++ interface is used in place
// of the C one: not until both readings have agreed on kReadingsToAgree
// (read both ways), never after they disagree on one.
class Agreement {
 public:
  // True while the C++ reading is to be tried at all.
  bool open() const { return state_ != State::refused && sameClangInside(); }
  // True once the C++ reading is taken alone.
  bool trusted() const { return state_ == State::trusted; }
  // Counts one reading made both ways, the same or not.
  void note(bool same) {
    if (!same) state_ = State::refused;
    else if (++agreed_ == kReadingsToAgree) state_ = State::trusted;
  }

 private:
  static constexpr int kReadingsToAgree = 64;
  enum class State { unknown, trusted, refused } state_ = State::unknown;
  int agreed_ = 0;
};

Agreement fieldReading;   // readFieldDirectly
Agreement nameReading;    // nameDirectly
Agreement placeReading;   // readPlaceDirectly
Agreement presumedReading;  // presumedPlaceDirectly

// The name a declaration cursor spells, as clang_getCursorSpelling gives it.
std::string spellingOf(CXCursor cursor) {
  std::string name;
  if (!nameReading.open() || !nameDirectly(cursor, name)) return take(clang_getCursorSpelling(cursor));
  if (nameReading.trusted()) return name;
  std::string spelled = take(clang_getCursorSpelling(cursor));
  nameReading.note(spelled == name);
  return spelled;
}

// True when two readings of a field agree on all that the walk gives.
bool sameReading(const CField& a, const CField& b) {
  return a.name == b.name && a.bitOffset == b.bitOffset && a.size == b.size &&
         a.elementCount == b.elementCount && a.elementSize == b.elementSize && a.bitWidth == b.bitWidth &&
         a.firstLine == b.firstLine && a.lastLine == b.lastLine && a.record == b.record && a.element == b.element &&
         a.anonymous == b.anonymous && a.padding == b.padding && a.bitField == b.bitField &&
         a.typedefDimension == b.typedefDimension;
}

// A field through the C++ interface into a new field, when it reads it and
// knows its element's record already; false when the C interface must read it.
bool readKnownField(Walk& walk, CXCursor cursor, CField& field) {
  const void* elementRecord = nullptr;
  if (!readFieldDirectly(cursor, walk.header, field, elementRecord)) return false;
  if (elementRecord == nullptr) return true;
  auto known = walk.layouts->recordIndex.find(elementRecord);
  if (known == walk.layouts->recordIndex.end()) return false;  // met first here: the C interface enters it
  field.record = known->second;
  return true;
}

// One field of a record: through the C++ interface once it is trusted (while
// it is not yet, both ways, to decide), else through the C one.
CField readField(Walk& walk, CXCursor cursor) {
  CField field;
  if (!fieldReading.open() || !readKnownField(walk, cursor, field)) return fieldOf(walk, cursor);
  if (fieldReading.trusted()) return field;
  CField byCursor = fieldOf(walk, cursor);
  fieldReading.note(sameReading(field, byCursor));
  return byCursor;
}

// The index of a file of the fields' presumed places, which joins
// CLayouts::placeFiles when it is new; name may be null (no file).
unsigned placeFileOf(Walk& walk, const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  if (name == walk.lastPlaceName) return walk.lastPlaceFile;  // the names stay where they are while the unit lives
  std::vector<std::string>& files = walk.layouts->placeFiles;
  auto known = walk.placeFiles.try_emplace(name, static_cast<unsigned>(files.size()));
  if (known.second) files.emplace_back(name);
  walk.lastPlaceName = name;
  return walk.lastPlaceFile = known.first->second;
}

// The presumed place of a field's name into field, as the listing's line map says it.
void placeField(Walk& walk, CXCursor cursor, CField& field) {
  const char* file = nullptr;
  bool direct = presumedReading.open() && presumedPlaceDirectly(cursor, field.placeLine, file);
  if (direct && presumedReading.trusted()) {
    field.placeFile = placeFileOf(walk, file);
    return;
  }
  CXString name;
  unsigned line = 0;
  clang_getPresumedLocation(clang_getCursorLocation(cursor), &name, &line, nullptr);
  const char* spelled = clang_getCString(name);
  if (direct) presumedReading.note(line == field.placeLine && std::strcmp(spelled != nullptr ? spelled : "", file != nullptr ? file : "") == 0);
  field.placeLine = line;
  field.placeFile = placeFileOf(walk, spelled);
  walk.lastPlaceName = nullptr;  // libclang's string goes now
  clang_disposeString(name);
}

struct FieldVisit {
  Walk* walk;
  std::vector<CField>* fields;
  std::vector<int64_t> offsets;  // of every field, taken once for the record
  int anonymousCount = 0;
};

// Adds a field at its offset (-1: none); anonymous members are counted to name them.
CXVisitorResult visitField(CXCursor cursor, CXClientData data) {
  auto* visit = static_cast<FieldVisit*>(data);
  std::size_t at = visit->fields->size();
  CField field = readField(*visit->walk, cursor);
  placeField(*visit->walk, cursor, field);
  field.bitOffset = at < visit->offsets.size() ? visit->offsets[at] : -1;
  if (field.anonymous) field.name = anonymousMemberName(++visit->anonymousCount);
  visit->fields->push_back(std::move(field));
  return CXVisit_Continue;
}

// A declaration's name and place for a message: "NAME (FILE:LINE)", or the
// kind of declaration for one without a name.
std::string namedPlace(CXCursor cursor) {
  std::string name = take(clang_getCursorSpelling(cursor));
  if (name.empty() || clang_Cursor_isAnonymous(cursor)) {
    CXCursorKind kind = clang_getCursorKind(cursor);
    name = kind == CXCursor_StructDecl ? "an unnamed structure"
           : kind == CXCursor_UnionDecl ? "an unnamed union"
           : kind == CXCursor_EnumDecl  ? "an unnamed enumeration"
                                        : "an unnamed declaration";
  }
  CXString file;
  unsigned line = 0, column = 0;
  clang_getPresumedLocation(clang_getCursorLocation(cursor), &file, &line, &column);
  return name + " (" + take(file) + ":" + std::to_string(line) + ")";
}

CXCursor invalidInRecord(InvalidSearch& search, CXCursor definition, int depth);

// The first declaration clang reports errors in that a type stands on, else a
// null cursor: typedefs and enumerations it names (also behind pointers, since
// the listing spells their names), and records it holds by value with their fields.
CXCursor invalidUnder(InvalidSearch& search, CXType type, bool behindPointer, int depth) {
  if (depth > 64) return clang_getNullCursor();
  for (;;) {
    type = unsugared(type);
    if (type.kind == CXType_Pointer || type.kind == CXType_BlockPointer) {
      behindPointer = true;
      type = clang_getPointeeType(type);
    } else if (type.kind == CXType_ConstantArray || type.kind == CXType_IncompleteArray ||
               type.kind == CXType_VariableArray || type.kind == CXType_DependentSizedArray) {
      type = clang_getArrayElementType(type);
    } else {
      break;
    }
  }
  CXCursor declaration = clang_getTypeDeclaration(type);
  if (type.kind == CXType_Typedef) {
    if (clang_isInvalidDeclaration(declaration) || errorWithin(search, declaration)) return declaration;
    return invalidUnder(search, clang_getTypedefDeclUnderlyingType(declaration), behindPointer, depth + 1);
  }
  if (type.kind == CXType_Enum) {
    CXCursor definition = clang_getCursorDefinition(declaration);
    if (!clang_Cursor_isNull(definition) && (clang_isInvalidDeclaration(definition) || errorWithin(search, definition)))
      return definition;
    return clang_getNullCursor();
  }
  if (type.kind == CXType_Record && !behindPointer)
    return invalidInRecord(search, clang_getCursorDefinition(declaration), depth + 1);
  return clang_getNullCursor();
}

// The first declaration clang reports errors in that a record definition's
// layout stands on (the record itself, a field, a field's type), else a null
// cursor; each record is searched once.
CXCursor invalidInRecord(InvalidSearch& search, CXCursor definition, int depth) {
  if (clang_Cursor_isNull(definition)) return clang_getNullCursor();
  if (clang_isInvalidDeclaration(definition) || errorWithin(search, definition)) return definition;
  auto& known = search.records[clang_hashCursor(definition)];
  for (const auto& [record, found] : known) {
    if (clang_equalCursors(record, definition)) return found;
  }
  known.emplace_back(definition, clang_getNullCursor());  // a record met again inside itself stands on nothing more
  struct Fields {
    InvalidSearch* search;
    int depth;
    CXCursor found;
  } fields{&search, depth, clang_getNullCursor()};
  // The declarations inside the body, not only the fields clang kept: a
  // nested record with errors may leave no field at all.
  clang_visitChildren(
      definition,
      [](CXCursor child, CXCursor, CXClientData data) {
        auto* state = static_cast<Fields*>(data);
        CXCursorKind kind = clang_getCursorKind(child);
        if (kind == CXCursor_FieldDecl) {
          state->found = clang_isInvalidDeclaration(child)
                             ? child
                             : invalidUnder(*state->search, clang_getCursorType(child), false, state->depth);
        } else if (kind == CXCursor_StructDecl || kind == CXCursor_UnionDecl || kind == CXCursor_EnumDecl) {
          state->found = clang_isInvalidDeclaration(child) ? child
                         : kind == CXCursor_EnumDecl || !clang_isCursorDefinition(child)
                             ? clang_getNullCursor()
                             : invalidInRecord(*state->search, child, state->depth + 1);
        }
        return clang_Cursor_isNull(state->found) ? CXChildVisit_Continue : CXChildVisit_Break;
      },
      &fields);
  for (auto& [record, found] : search.records[clang_hashCursor(definition)]) {
    if (clang_equalCursors(record, definition)) found = fields.found;
  }
  return fields.found;
}

// The lines of header a record definition spans, and the file and line it starts in, through the C interface.
void placeByCursor(Walk& walk, CXCursor definition, CRecord& record) {
  CXSourceRange extent = clang_getCursorExtent(definition);
  record.firstLine = headerLine(walk, clang_getRangeStart(extent));
  record.lastLine = headerLine(walk, clang_getRangeEnd(extent));
  placeOf(clang_getRangeStart(extent), record.file, record.fileLine);
}

// A record definition's place: through the C++ interface once it is trusted
// (while it is not yet, both ways, to decide), else through the C one.
void readPlace(Walk& walk, CXCursor definition, CRecord& record) {
  if (!placeReading.open() || !readPlaceDirectly(definition, walk.header, record)) return placeByCursor(walk, definition, record);
  if (placeReading.trusted()) return;
  CRecord byCursor;
  placeByCursor(walk, definition, byCursor);
  placeReading.note(byCursor.firstLine == record.firstLine && byCursor.lastLine == record.lastLine &&
                    byCursor.file == record.file && byCursor.fileLine == record.fileLine);
  record.firstLine = byCursor.firstLine;
  record.lastLine = byCursor.lastLine;
  record.file = std::move(byCursor.file);
  record.fileLine = byCursor.fileLine;
}

// The layout of a record definition: size, alignment and fields, or why clang has none.
CRecord layoutOf(Walk& walk, CXCursor definition) {
  CRecord record;
  record.cursor = definition;
  if (!clang_Cursor_isAnonymous(definition)) record.tag = spellingOf(definition);
  record.isUnion = clang_getCursorKind(definition) == CXCursor_UnionDecl;
  CXType type = clang_getCursorType(definition);
  long long size = clang_Type_getSizeOf(type);
  long long alignment = clang_Type_getAlignOf(type);
  if (clang_isInvalidDeclaration(definition) || size < 0) {
    record.problem = "clang reports errors in its declaration";
    return record;
  }
  // A unit without errors has no declaration with errors: nothing to search (nor to keep for the search).
  CXCursor invalid = walk.invalidSearch.errors.empty() ? clang_getNullCursor() : invalidInRecord(walk.invalidSearch, definition, 0);
  if (!clang_Cursor_isNull(invalid)) {
    record.problem = clang_equalCursors(invalid, definition)
                         ? "clang reports errors in its declaration"
                         : "its layout stands on " + namedPlace(invalid) + ", which clang reports errors in";
    return record;
  }
  record.size = size;
  record.alignment = alignment;
  record.systemHeader = inSystemHeader(definition);
  readPlace(walk, definition, record);
  if (alignment > 1 && walk.layouts->mode == LayoutMode::packed) {  // under pack(1), the header's own word
    record.problem =
        "the header sets its own packing or alignment for it (alignment " + std::to_string(alignment) + ")";
  }
  FieldVisit visit{&walk, &record.fields, fieldOffsetsOf(definition)};
  record.fields.reserve(visit.offsets.size());
  clang_Type_visitFields(type, visitField, &visit);
  record.fields.shrink_to_fit();
  return record;
}

// The index of a record definition, entered with its layout the first time it is met.
int recordOf(Walk& walk, CXCursor definition) {
  int known = recordIndexOf(*walk.layouts, definition);
  if (known >= 0) return known;
  int index = static_cast<int>(walk.layouts->records.size());
  walk.layouts->records.emplace_back();
  walk.layouts->records[index].cursor = definition;
  walk.layouts->recordIndex.emplace(definition.data[0], index);
  CRecord record = layoutOf(walk, definition);
  walk.layouts->records[index] = std::move(record);
  return index;
}

// Enters a structure or union declaration: its definition by tag, or its tag as declared only.
void enterRecord(Walk& walk, CXCursor cursor) {
  if (!clang_isCursorDefinition(cursor)) {
    if (!clang_Cursor_isAnonymous(cursor)) walk.layouts->declaredTags.push_back(spellingOf(cursor));
    return;
  }
  walk.layouts->declarations.push_back(cursor);
  int index = recordOf(walk, cursor);
  const std::string& tag = walk.layouts->records[index].tag;
  if (!tag.empty()) walk.layouts->tags.emplace(tag, index);
}

// Enters a typedef whose type is a structure or union.
void enterTypedef(Walk& walk, CXCursor cursor) {
  walk.layouts->declarations.push_back(cursor);
  CXType canonical = clang_getCanonicalType(clang_getTypedefDeclUnderlyingType(cursor));
  if (canonical.kind != CXType_Record) return;
  std::string name = spellingOf(cursor);
  CXCursor definition = clang_getCursorDefinition(clang_getTypeDeclaration(canonical));
  int index = clang_Cursor_isNull(definition) ? -1 : recordOf(walk, definition);
  if (walk.layouts->typedefs.emplace(name, index).second && index >= 0) {
    walk.layouts->records[index].typedefNames.push_back(name);
  }
}

CXChildVisitResult visitDeclaration(CXCursor cursor, CXCursor, CXClientData data) {
  auto* walk = static_cast<Walk*>(data);
  CXCursorKind kind = clang_getCursorKind(cursor);
  if (kind == CXCursor_StructDecl || kind == CXCursor_UnionDecl) {
    enterRecord(*walk, cursor);
    return CXChildVisit_Recurse;  // tags declared inside a body are file-scope in C
  }
  if (kind == CXCursor_TypedefDecl) enterTypedef(*walk, cursor);
  if (kind == CXCursor_EnumDecl) walk->layouts->declarations.push_back(cursor);
  return CXChildVisit_Continue;
}

// True for a line "#pragma pack...", blanks allowed around '#'.
bool isPackPragma(const std::string& line) {
  std::istringstream words(line);
  std::string first, second;
  words >> first;
  if (first == "#") {
    words >> second;
  } else if (first.size() > 1 && first[0] == '#') {
    second = first.substr(1);
  }
  std::string third;
  words >> third;
  return second == "pragma" && third.rfind("pack", 0) == 0 && (third.size() == 4 || third[4] == '(');
}

// The header's text with every #pragma pack line left empty, so that pack(1)
// holds for all of it; lines keep their numbers. False when it cannot be read.
bool readWithoutPackPragmas(const std::string& path, std::string& text) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  std::string line;
  while (std::getline(stream, line)) {
    if (isPackPragma(line)) line.clear();
    text += line;
    text += '\n';
  }
  return !stream.bad();
}

struct InclusionVisit {
  std::set<std::string>* seen;
  std::vector<CUnsaved>* copies;
};

// The whole text of a file; false when it cannot be read (a read error, as
// of /proc/self/mem, ends it without an exception).
bool readWholeFile(const std::string& path, std::string& text) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  char buffer[65536];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) text.append(buffer, static_cast<std::size_t>(stream.gcount()));
  return !stream.bad();
}

// A file's real path, or its name when it has none (a file read from memory):
// one name for every spelling of a file.
std::string realName(const std::string& name) {
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string real = resolved;
  std::free(resolved);
  return real;
}

// Keeps a copy of a file not seen yet (by its real path) that holds a
// #pragma pack line, with those lines left empty, under its real path.
void keepPackFreeCopy(const std::string& name, InclusionVisit& visit) {
  if (name.empty()) return;
  std::string real = realName(name);
  if (!visit.seen->insert(real).second) return;
  std::string original;
  if (!readWholeFile(real, original) || original.find("pack") == std::string::npos) return;
  std::string text;
  if (readWithoutPackPragmas(real, text) && text.size() != original.size() + (original.empty() || original.back() == '\n' ? 0 : 1))
    visit.copies->push_back({real, text});
}

// Keeps a copy of an included file that holds a #pragma pack line.
void visitInclusion(CXFile file, CXSourceLocation*, unsigned, CXClientData data) {
  keepPackFreeCopy(take(clang_getFileName(file)), *static_cast<InclusionVisit*>(data));
}

// The files of a parse, besides those given, whose #pragma pack lines are to go.
std::vector<CUnsaved> packFreeCopies(CXTranslationUnit unit, const std::vector<CUnsaved>& given) {
  std::set<std::string> seen;
  for (const CUnsaved& file : given) seen.insert(realName(file.path));
  std::vector<CUnsaved> copies;
  InclusionVisit visit{&seen, &copies};
  clang_getInclusions(unit, visitInclusion, &visit);
  return copies;
}

// The files of names, besides those given, whose #pragma pack lines are to go.
std::vector<CUnsaved> packFreeCopiesOf(const std::vector<std::string>& names, const std::vector<CUnsaved>& given) {
  std::set<std::string> seen;
  for (const CUnsaved& file : given) seen.insert(realName(file.path));
  std::vector<CUnsaved> copies;
  InclusionVisit visit{&seen, &copies};
  for (const std::string& name : names) keepPackFreeCopy(name, visit);
  return copies;
}

// True when the options name a target of their own.
bool namesTarget(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (option == "-target" || option.rfind("--target=", 0) == 0) return true;
  }
  return false;
}

// The errors clang reported, as "FILE:LINE: message" texts: the header by
// the name it was given, the prelude and the options as "(prelude)".
std::vector<std::string> errorsOf(CXTranslationUnit unit, CXFile header, const std::string& headerName) {
  std::vector<std::string> errors;
  forEachError(unit, [&](CXDiagnostic diagnostic) {
    errors.push_back(cErrorText(diagnostic, header, headerName));
    return true;
  });
  return errors;
}

// The parses made in this process.
int parseCount = 0;

// Adds "PROGRAM: parse of MAINFILE" to the file VX_TRACE_PARSES names, if any,
// in one write, so that the lines of programs run at once do not mix.
void traceParse(const std::string& mainFile) {
  const char* trace = std::getenv("VX_TRACE_PARSES");
  if (trace == nullptr || *trace == '\0') return;
  std::string line = std::string(program_invocation_short_name) + ": parse of " + mainFile + "\n";
  int descriptor = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  ssize_t written = write(descriptor, line.data(), line.size());
  (void)written;  // a trace that cannot be written is no failure of the run
  close(descriptor);
}

// The directory of the clang command on PATH (its link, not its target), or
// empty. Given to the parse as clang's own directory, libclang finds the
// targets' headers (the mingw-w64 ones beside /usr/bin) as that command does.
std::string clangCommandDirectory() {
  for (const std::string& directory : pathDirectories()) {
    if (directory[0] == '/' && access((directory + "/clang").c_str(), X_OK) == 0) return directory;
  }
  return {};
}

// The name a declaration declares: a tag or a typedef name; empty for none.
std::string declaredName(CXCursor cursor) {
  CXCursorKind kind = clang_getCursorKind(cursor);
  if (kind != CXCursor_StructDecl && kind != CXCursor_UnionDecl && kind != CXCursor_EnumDecl &&
      kind != CXCursor_TypedefDecl)
    return {};
  return spellingOf(cursor);
}

// The names vx stores for the long names of the declarations, and the made
// names of anonymous records that no typedef names; both entered in the maps.
void nameForVx(CLayouts& layouts) {
  std::vector<std::string> names;
  names.reserve(layouts.declarations.size());
  bool anyLong = false;
  for (const CXCursor& cursor : layouts.declarations) {
    names.push_back(declaredName(cursor));
    anyLong = anyLong || names.back().size() > kNameLimit;
  }
  std::unordered_set<std::string> taken;  // every name that fits, and the cuts made: wanted only to cut one
  if (anyLong) {
    taken.reserve(names.size());
    for (const std::string& name : names)
      if (name.size() <= kNameLimit) taken.insert(name);
  }
  for (const std::string& name : names) {
    if (name.size() <= kNameLimit || layouts.vxNames.count(name) != 0) continue;
    std::string cut = name.substr(0, kNameLimit);
    for (int number = 2; taken.count(cut) != 0; ++number) {
      std::string suffix = "_" + std::to_string(number);
      cut = name.substr(0, kNameLimit - suffix.size()) + suffix;
    }
    taken.insert(cut);
    layouts.vxNames.emplace(name, cut);
  }
  for (const auto& [name, cut] : layouts.vxNames) {
    auto tag = layouts.tags.find(name);
    if (tag != layouts.tags.end()) layouts.tags.emplace(cut, tag->second);
    auto alias = layouts.typedefs.find(name);
    if (alias != layouts.typedefs.end()) layouts.typedefs.emplace(cut, alias->second);
  }
  std::vector<bool> named(layouts.records.size());
  for (const auto& [name, index] : layouts.typedefs)
    if (index >= 0) named[index] = true;
  int made = 0;
  for (std::size_t index = 0; index < layouts.records.size(); ++index) {
    CRecord& record = layouts.records[index];
    if (!record.tag.empty() || named[index]) continue;
    record.madeName = "__vx_record" + std::to_string(++made);
    layouts.tags.emplace(record.madeName, static_cast<int>(index));
  }
}

// The resource directory of the clang command in directory (its own headers:
// stddef.h, mm_malloc.h, ...), beside the program it links to; empty when none.
std::string clangResourceDirectory(const std::string& directory) {
  char* resolved = realpath((directory + "/clang").c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::filesystem::path base = std::filesystem::path(resolved).parent_path().parent_path() / "lib" / "clang";
  std::free(resolved);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    if (std::filesystem::exists(entry.path() / "include" / "stddef.h", error)) return entry.path().string();
  }
  return {};
}

}  // namespace

const char* vxPrelude() { return kCheckPrelude; }

// A clang text as a string; the clang text is disposed.
std::string take(CXString text) {
  const char* chars = clang_getCString(text);
  std::string out = chars != nullptr ? chars : "";
  clang_disposeString(text);
  return out;
}

CXType unsugared(CXType type) {
  for (;;) {
    if (type.kind == CXType_Elaborated) {
      type = clang_Type_getNamedType(type);
    } else if (type.kind == CXType_Attributed) {
      type = clang_Type_getModifiedType(type);
    } else {
      return type;
    }
  }
}

bool forEachError(CXTranslationUnit unit, const std::function<bool(CXDiagnostic)>& visit) {
  unsigned count = clang_getNumDiagnostics(unit);
  for (unsigned at = 0; at < count; ++at) {
    CXDiagnostic diagnostic = clang_getDiagnostic(unit, at);
    bool going = clang_getDiagnosticSeverity(diagnostic) < CXDiagnostic_Error || visit(diagnostic);
    clang_disposeDiagnostic(diagnostic);
    if (!going) return false;
  }
  return true;
}

std::string anonymousMemberName(int ordinal) { return "__anonymous" + std::to_string(ordinal); }

bool isFillerName(const std::string& name) { return name.rfind("__vx_fill", 0) == 0; }

CUnit::~CUnit() {
  if (unit != nullptr) clang_disposeTranslationUnit(unit);
  if (index != nullptr) clang_disposeIndex(index);
}

std::string cErrorText(CXDiagnostic diagnostic, CXFile header, const std::string& headerName) {
  CXFile file = nullptr;
  unsigned line = 0;
  clang_getSpellingLocation(clang_getDiagnosticLocation(diagnostic), &file, &line, nullptr, nullptr);
  std::string where = file == nullptr ? "(prelude)" : take(clang_getFileName(file));
  if (file != nullptr && header != nullptr && clang_File_isEqual(file, header)) where = headerName;
  if (where == kMainName) where = "(prelude)";
  return where + ":" + std::to_string(line) + ": " + take(clang_getDiagnosticSpelling(diagnostic));
}

int cParseCount() { return parseCount; }

std::string parseCUnit(const std::string& mainFile, const std::vector<CUnsaved>& unsaved,
                       const std::vector<std::string>& arguments, CUnit& parsed, unsigned flags) {
  ++parseCount;
  traceParse(mainFile);
  static const std::string clangDirectory = clangCommandDirectory();
  static const std::string resources = clangDirectory.empty() ? "" : clangResourceDirectory(clangDirectory);
  std::vector<const char*> argv;
  if (!resources.empty()) argv.insert(argv.end(), {"-ccc-install-dir", clangDirectory.c_str(), "-resource-dir", resources.c_str()});
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::vector<CXUnsavedFile> files;
  for (const CUnsaved& file : unsaved)
    files.push_back({file.path.c_str(), file.text.c_str(), static_cast<unsigned long>(file.text.size())});
  parsed.index = clang_createIndex(0, 0);
  CXErrorCode code = clang_parseTranslationUnit2(
      parsed.index, mainFile.c_str(), argv.data(), static_cast<int>(argv.size()), files.data(),
      static_cast<unsigned>(files.size()), CXTranslationUnit_SkipFunctionBodies | CXTranslationUnit_KeepGoing | flags,
      &parsed.unit);
  if (code == CXError_Crashed) return "clang crashed while parsing it";
  if (code != CXError_Success || parsed.unit == nullptr) return "clang could not parse it (check the compiler options)";
  return {};
}

void walkCUnit(const CUnit& parsed, const std::string& header, CLayouts& layouts, const std::string& shownAs) {
  Walk walk;
  walk.unit = parsed.unit;
  walk.invalidSearch.errors = errorPlaces(parsed.unit);
  walk.header = header.empty() ? nullptr : clang_getFile(parsed.unit, header.c_str());
  walk.layouts = &layouts;
  layouts.errors = errorsOf(parsed.unit, walk.header, shownAs.empty() ? header : shownAs);
  clang_visitChildren(clang_getTranslationUnitCursor(parsed.unit), visitDeclaration, &walk);
  nameForVx(layouts);
  layouts.headerIsSystem = !header.empty() && isSystemHeaderFile(parsed.unit, header);
}

void readCTarget(const CUnit& parsed, CLayouts& layouts) {
  CXTargetInfo info = clang_getTranslationUnitTargetInfo(parsed.unit);
  if (info == nullptr) return;
  layouts.target = take(clang_TargetInfo_getTriple(info));
  layouts.pointerBytes = clang_TargetInfo_getPointerWidth(info) / 8;
  clang_TargetInfo_dispose(info);
}

void detachCursors(CLayouts& layouts) {
  layouts.declarations.clear();
  layouts.declarations.shrink_to_fit();
  layouts.recordIndex.clear();
  for (CRecord& record : layouts.records) {
    record.cursor = clang_getNullCursor();
    for (CField& field : record.fields) field.cursor = clang_getNullCursor();
  }
}

int recordIndexOf(const CLayouts& layouts, CXCursor definition) {
  auto found = layouts.recordIndex.find(definition.data[0]);
  if (found == layouts.recordIndex.end()) return -1;
  return clang_equalCursors(layouts.records[found->second].cursor, definition) ? found->second : -1;
}

namespace {

// The lines that include the files of -include options, in their order, and
// the options without them: put after the check's own first lines, the files
// are read as the header is (under its #pragma pack(1) in the packed mode).
std::string forcedIncludes(std::vector<std::string>& arguments) {
  std::string lines;
  std::vector<std::string> kept;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    std::string file;
    if (argument == "-include" && at + 1 < arguments.size()) {
      file = arguments[++at];
    } else if (argument.rfind("-include", 0) == 0 && argument.size() > 8 && argument.find_first_of("\"\n") == std::string::npos) {
      file = argument.substr(8);
    } else {
      kept.push_back(argument);
      continue;
    }
    if (file.find_first_of("\"\n") != std::string::npos) {
      kept.insert(kept.end(), {"-include", file});  // no #include line can name it: clang's own option stays
      continue;
    }
    lines += "#include \"" + file + "\"\n";
  }
  arguments = std::move(kept);
  return lines;
}

// The names of the macros a unit parsed with its preprocessing record defines.
void readMacros(const CUnit& parsed, CLayouts& layouts) {
  clang_visitChildren(
      clang_getTranslationUnitCursor(parsed.unit),
      [](CXCursor cursor, CXCursor, CXClientData data) {
        if (clang_getCursorKind(cursor) == CXCursor_MacroDefinition)
          static_cast<std::set<std::string>*>(data)->insert(take(clang_getCursorSpelling(cursor)));
        return CXChildVisit_Continue;
      },
      &layouts.macros);
}

// How one parse of the header for the check goes: the layout mode, the
// prelude or none, the lines of the forced includes, the macros wanted, and
// the files the header is known to include.
struct ParsePlan {
  LayoutMode mode = LayoutMode::packed;
  bool withPrelude = true;
  std::string includes;
  bool macros = false;
  bool headerUnsaved = false;  // the header's text is given from memory (also in the abi mode)
  std::vector<std::string> knownFiles;
};

// True when a path cannot stand between the quotes of an #include line.
bool unincludable(const std::string& path) { return path.find_first_of("\"\n\r") != std::string::npos; }

// The name under which the check's main text includes a header whose real
// path cannot stand in an #include line: its directory, held open, through
// /proc/self/fd (so that the header's own quoted includes resolve beside it
// as they do on the disk), and a plain name for the header itself when its
// own name is the one at fault (its text then comes from memory). Nothing
// is made on the disk, so nothing is left behind on any exit.
class IncludedHeader {
 public:
  IncludedHeader() = default;
  IncludedHeader(const IncludedHeader&) = delete;
  IncludedHeader& operator=(const IncludedHeader&) = delete;
  ~IncludedHeader() {
    if (directory_ >= 0) close(directory_);
  }

  // Opens the alias of the header at the real path; false when it cannot.
  bool open(const std::string& realPath) {
    std::filesystem::path header(realPath);
    realDirectory_ = header.parent_path().string();
    directory_ = ::open(realDirectory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_ < 0) return false;
    aliasDirectory_ = "/proc/self/fd/" + std::to_string(directory_);
    struct stat seen, opened;
    if (stat(aliasDirectory_.c_str(), &seen) != 0 || fstat(directory_, &opened) != 0 || seen.st_ino != opened.st_ino ||
        seen.st_dev != opened.st_dev)
      return false;
    std::string name = header.filename().string();
    ownName_ = !unincludable(name);
    realPath_ = realPath;
    path_ = aliasDirectory_ + "/" + (ownName_ ? name : std::string("sdfdump-check-header.h"));
    return true;
  }

  // The name the main text includes.
  const std::string& path() const { return path_; }
  // True when the header's text must come from memory under that name.
  bool needsText() const { return !ownName_; }

  // The names of the files clang saw through the alias as the disk has them,
  // in the places a walk wrote them down.
  void restoreNames(CLayouts& layouts) const {
    if (path_.empty()) return;
    for (std::string& error : layouts.errors) restore(error);
    for (CRecord& record : layouts.records) {
      restore(record.file);
      restore(record.problem);
    }
  }

 private:
  // Each name of a file seen through the alias in text, put back.
  void restore(std::string& text) const {
    for (std::size_t at = text.find(path_); at != std::string::npos; at = text.find(path_, at + realPath_.size())) {
      text.replace(at, path_.size(), realPath_);
    }
    std::string prefix = aliasDirectory_ + "/";
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + realDirectory_.size() + 1)) {
      text.replace(at, prefix.size(), realDirectory_ + "/");
    }
  }

  int directory_ = -1;
  bool ownName_ = true;
  std::string realDirectory_, aliasDirectory_, realPath_, path_;
};

// The parsed unit of the header as plan says, pack(1) holding for the
// included files too in the packed mode: the known files that have pack lines
// are read without them from the first parse on, and a second parse leaves
// out those of the files the first one met that still have some.
std::string parseForCheck(const std::string& path, const std::string& headerText,
                          const std::vector<std::string>& arguments, const ParsePlan& plan, CUnit& first,
                          CUnit& second, const CUnit*& parsed) {
  const char* mainName = kMainName;
  bool packed = plan.mode == LayoutMode::packed;
  std::string text = std::string(packed ? "#pragma pack(1)\n" : "") + (plan.withPrelude ? kCheckPrelude : "") + "\n" +
                     plan.includes + "#include \"" + path + "\"\n";
  std::vector<CUnsaved> files{{mainName, text}};
  if (packed || plan.headerUnsaved) files.push_back({path, headerText});
  if (packed) {
    std::vector<CUnsaved> known = packFreeCopiesOf(plan.knownFiles, files);
    files.insert(files.end(), known.begin(), known.end());
  }
  unsigned flags = plan.macros ? CXTranslationUnit_DetailedPreprocessingRecord : 0;
  std::string error = parseCUnit(mainName, files, arguments, first, flags);
  parsed = &first;
  if (!error.empty() || !packed) return error;
  std::vector<CUnsaved> copies = packFreeCopies(first.unit, files);
  if (copies.empty()) return {};
  files.insert(files.end(), copies.begin(), copies.end());
  parsed = &second;
  return parseCUnit(mainName, files, arguments, second, flags);
}

// One parse of the header for the check, walked into layouts.
std::string layoutsOf(const std::string& path, const std::string& shownAs, const std::string& headerText,
                      const std::vector<std::string>& arguments, const ParsePlan& plan, CLayouts& layouts) {
  CUnit first, second;
  const CUnit* parsed = nullptr;
  std::string error = parseForCheck(path, headerText, arguments, plan, first, second, parsed);
  if (!error.empty()) return error;
  layouts.mode = plan.mode;
  walkCUnit(*parsed, path, layouts, shownAs);
  readCTarget(*parsed, layouts);
  if (plan.macros) readMacros(*parsed, layouts);
  detachCursors(layouts);  // they die with the unit
  return {};
}

// The compiler arguments of a parse for the check in a mode; the -include
// options go into includes.
std::vector<std::string> checkArguments(const std::vector<std::string>& options, LayoutMode mode, std::string& includes) {
  std::vector<std::string> arguments{"-x", "c", "-ferror-limit=0", "-w"};
  // Bit-fields in the platform's units on every target, as the mingw target
  // lays them out; a long double of 12 bytes is laid out all the same.
  if (mode == LayoutMode::packed) arguments.insert(arguments.end(), {"-mms-bitfields", "-Wno-incompatible-ms-struct"});
  if (!namesTarget(options)) arguments.insert(arguments.end(), {"-target", "i686-linux-gnu"});
  std::vector<std::string> given = options;
  includes = forcedIncludes(given);
  arguments.insert(arguments.end(), given.begin(), given.end());
  return arguments;
}

// Why the abi layout of a target cannot be read, or empty: vx's pointers are 4 bytes.
std::string refusedTarget(const CLayouts& layouts) {
  if (layouts.mode != LayoutMode::abi || layouts.pointerBytes == 4) return {};
  return "the target " + layouts.target + " has pointers of " + std::to_string(layouts.pointerBytes) +
         " bytes: vx's pointers are 4 bytes, so its layout can be compared only for a 32-bit target";
}

}  // namespace

std::string readCLayouts(const std::string& header, const std::vector<std::string>& options, CLayouts& layouts,
                         LayoutMode mode, bool macros, const std::vector<std::string>& knownFiles) {
  layouts = CLayouts{};
  char* resolved = realpath(header.c_str(), nullptr);
  if (resolved == nullptr) return std::strerror(errno);
  std::string path = resolved;
  std::free(resolved);
  IncludedHeader alias;
  std::string included = path;
  if (unincludable(path)) {
    if (!alias.open(path)) return "a path with a quote or a line end cannot be included (no /proc/self/fd to name it through)";
    included = alias.path();
  }
  ParsePlan plan;
  plan.mode = mode;
  plan.macros = macros;
  plan.headerUnsaved = alias.needsText();
  plan.knownFiles = knownFiles;
  std::vector<std::string> arguments = checkArguments(options, mode, plan.includes);
  std::string headerText;
  if (mode == LayoutMode::packed && !readWithoutPackPragmas(path, headerText)) return "cannot read file";
  if (mode != LayoutMode::packed && plan.headerUnsaved && !readWholeFile(path, headerText)) return "cannot read file";
  std::string error = layoutsOf(included, header, headerText, arguments, plan, layouts);
  if (error.empty()) error = refusedTarget(layouts);
  if (error.empty() && !layouts.errors.empty()) {
    // A header that gives vx's built-in names meanings of its own clashes with
    // the prelude: without it, as the listing reads it then, when that is clean.
    CLayouts plain;
    plan.withPrelude = false;
    if (layoutsOf(included, header, headerText, arguments, plan, plain).empty() && plain.errors.empty()) layouts = std::move(plain);
  }
  alias.restoreNames(layouts);
  return error;
}

bool inSystemHeader(CXCursor cursor) { return clang_Location_isInSystemHeader(clang_getCursorLocation(cursor)) != 0; }

namespace {

// The directory of a file by its real path; empty when it has none.
std::string realDirectory(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string directory = std::filesystem::path(resolved).parent_path().string();
  std::free(resolved);
  return directory;
}

struct SystemSearch {
  CXTranslationUnit unit;
  std::string directory;  // the header's
  bool found = false;
};

void visitSystemInclusion(CXFile file, CXSourceLocation*, unsigned, CXClientData data) {
  auto* search = static_cast<SystemSearch*>(data);
  if (search->found || !clang_Location_isInSystemHeader(clang_getLocationForOffset(search->unit, file, 0))) return;
  search->found = realDirectory(take(clang_getFileName(file))) == search->directory;
}

}  // namespace

bool isSystemHeaderFile(CXTranslationUnit unit, const std::string& header) {
  SystemSearch search{unit, realDirectory(header)};
  if (search.directory.empty()) return false;
  clang_getInclusions(unit, visitSystemInclusion, &search);
  return search.found;
}
