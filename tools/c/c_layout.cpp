#include "c/c_layout.h"

#include <clang-c/Index.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "check_prelude.h"

namespace {

// A clang text as a string; the clang text is disposed.
std::string take(CXString text) {
  const char* chars = clang_getCString(text);
  std::string out = chars != nullptr ? chars : "";
  clang_disposeString(text);
  return out;
}

// The state of one walk over a translation unit.
struct Walk {
  CXTranslationUnit unit = nullptr;
  CXFile header = nullptr;
  CLayouts* layouts = nullptr;
  std::unordered_multimap<unsigned, std::pair<CXCursor, int>> known;  // record cursors by hash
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

// Steps through sugar that does not change a type's layout: elaborated and attributed types.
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

// Fills what vx's model needs of a field's type: its element kind, element
// count and element size, and whether a typedef of an array type hid a dimension.
void describeElement(Walk& walk, CXType type, CField& field) {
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

// The tag of the structure or union a field's type names, directly or through arrays.
std::string tagOfField(CXType type) {
  CXType canonical = clang_getCanonicalType(type);
  while (canonical.kind == CXType_ConstantArray)
    canonical = clang_getCanonicalType(clang_getArrayElementType(canonical));
  if (canonical.kind != CXType_Record) return {};
  CXCursor declaration = clang_getTypeDeclaration(canonical);
  if (clang_Cursor_isAnonymous(declaration)) return {};
  return take(clang_getCursorSpelling(declaration));
}

// One field of a record, as clang lays it out.
CField fieldOf(Walk& walk, CXCursor cursor) {
  CField field;
  if (!clang_Cursor_isAnonymousRecordDecl(cursor)) field.name = take(clang_getCursorSpelling(cursor));
  CXType type = clang_getCursorType(cursor);
  field.tag = tagOfField(type);
  field.bitField = clang_Cursor_isBitField(cursor) != 0;
  if (field.bitField) field.bitWidth = clang_getFieldDeclBitWidth(cursor);
  long long offset = clang_Cursor_getOffsetOfField(cursor);
  field.bitOffset = offset >= 0 ? offset : -1;
  long long size = clang_Type_getSizeOf(type);
  field.size = size >= 0 ? size : -1;
  CXSourceRange extent = clang_getCursorExtent(cursor);
  field.firstLine = headerLine(walk, clang_getRangeStart(extent));
  field.lastLine = headerLine(walk, clang_getRangeEnd(extent));
  describeElement(walk, type, field);
  return field;
}

struct FieldVisit {
  Walk* walk;
  std::vector<CField>* fields;
};

CXVisitorResult visitField(CXCursor cursor, CXClientData data) {
  auto* visit = static_cast<FieldVisit*>(data);
  visit->fields->push_back(fieldOf(*visit->walk, cursor));
  return CXVisit_Continue;
}

// The layout of a record definition: size, alignment and fields, or why clang has none.
CRecord layoutOf(Walk& walk, CXCursor definition) {
  CRecord record;
  if (!clang_Cursor_isAnonymous(definition)) record.tag = take(clang_getCursorSpelling(definition));
  record.isUnion = clang_getCursorKind(definition) == CXCursor_UnionDecl;
  CXType type = clang_getCursorType(definition);
  long long size = clang_Type_getSizeOf(type);
  long long alignment = clang_Type_getAlignOf(type);
  if (clang_isInvalidDeclaration(definition) || size < 0) {
    record.problem = "clang reports errors in its declaration";
    return record;
  }
  record.size = size;
  record.alignment = alignment;
  if (alignment > 1) {
    record.problem =
        "the header sets its own packing or alignment for it (alignment " + std::to_string(alignment) + ")";
  }
  FieldVisit visit{&walk, &record.fields};
  clang_Type_visitFields(type, visitField, &visit);
  return record;
}

// The index of a record definition, entered with its layout the first time it is met.
int recordOf(Walk& walk, CXCursor definition) {
  unsigned hash = clang_hashCursor(definition);
  auto range = walk.known.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (clang_equalCursors(it->second.first, definition)) return it->second.second;
  }
  int index = static_cast<int>(walk.layouts->records.size());
  walk.layouts->records.emplace_back();
  walk.known.emplace(hash, std::make_pair(definition, index));
  CRecord record = layoutOf(walk, definition);
  walk.layouts->records[index] = std::move(record);
  return index;
}

// Enters a structure or union declaration: its definition by tag, or its tag as declared only.
void enterRecord(Walk& walk, CXCursor cursor) {
  if (!clang_isCursorDefinition(cursor)) {
    if (!clang_Cursor_isAnonymous(cursor)) walk.layouts->declaredTags.push_back(take(clang_getCursorSpelling(cursor)));
    return;
  }
  int index = recordOf(walk, cursor);
  const std::string& tag = walk.layouts->records[index].tag;
  if (!tag.empty()) walk.layouts->tags.emplace(tag, index);
}

// Enters a typedef whose type is a structure or union.
void enterTypedef(Walk& walk, CXCursor cursor) {
  CXType canonical = clang_getCanonicalType(clang_getTypedefDeclUnderlyingType(cursor));
  if (canonical.kind != CXType_Record) return;
  std::string name = take(clang_getCursorSpelling(cursor));
  CXCursor definition = clang_getCursorDefinition(clang_getTypeDeclaration(canonical));
  walk.layouts->typedefs.emplace(name, clang_Cursor_isNull(definition) ? -1 : recordOf(walk, definition));
}

CXChildVisitResult visitDeclaration(CXCursor cursor, CXCursor, CXClientData data) {
  auto* walk = static_cast<Walk*>(data);
  CXCursorKind kind = clang_getCursorKind(cursor);
  if (kind == CXCursor_StructDecl || kind == CXCursor_UnionDecl) {
    enterRecord(*walk, cursor);
    return CXChildVisit_Recurse;  // tags declared inside a body are file-scope in C
  }
  if (kind == CXCursor_TypedefDecl) enterTypedef(*walk, cursor);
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

// True when the options name a target of their own.
bool namesTarget(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (option == "-target" || option.rfind("--target=", 0) == 0) return true;
  }
  return false;
}

// The errors clang reported, as "line N: message" texts (the line in the file where it was found).
std::vector<std::string> errorsOf(CXTranslationUnit unit) {
  std::vector<std::string> errors;
  unsigned count = clang_getNumDiagnostics(unit);
  for (unsigned at = 0; at < count; ++at) {
    CXDiagnostic diagnostic = clang_getDiagnostic(unit, at);
    if (clang_getDiagnosticSeverity(diagnostic) >= CXDiagnostic_Error) {
      unsigned line = 0;
      clang_getSpellingLocation(clang_getDiagnosticLocation(diagnostic), nullptr, &line, nullptr, nullptr);
      errors.push_back("line " + std::to_string(line) + ": " + take(clang_getDiagnosticSpelling(diagnostic)));
    }
    clang_disposeDiagnostic(diagnostic);
  }
  return errors;
}

}  // namespace

std::string readCLayouts(const std::string& header, const std::vector<std::string>& options, CLayouts& layouts) {
  layouts = CLayouts{};
  char* resolved = realpath(header.c_str(), nullptr);
  if (resolved == nullptr) return std::strerror(errno);
  std::string path = resolved;
  std::free(resolved);
  if (path.find_first_of("\"\n") != std::string::npos) return "a path with a quote or a line end cannot be included";
  const char* mainName = "sdfdump-check.c";
  std::string text = std::string("#pragma pack(1)\n") + kCheckPrelude + "\n#include \"" + path + "\"\n";
  std::vector<std::string> arguments{"-x", "c", "-ferror-limit=0", "-w"};
  if (!namesTarget(options)) arguments.insert(arguments.end(), {"-target", "i686-linux-gnu"});
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::string headerText;
  if (!readWithoutPackPragmas(path, headerText)) return "cannot read file";
  CXUnsavedFile unsaved[] = {{mainName, text.c_str(), static_cast<unsigned long>(text.size())},
                             {path.c_str(), headerText.c_str(), static_cast<unsigned long>(headerText.size())}};
  CXIndex index = clang_createIndex(0, 0);
  CXTranslationUnit unit = nullptr;
  CXErrorCode code =
      clang_parseTranslationUnit2(index, mainName, argv.data(), static_cast<int>(argv.size()), unsaved, 2,
                                  CXTranslationUnit_SkipFunctionBodies | CXTranslationUnit_KeepGoing, &unit);
  if (code != CXError_Success || unit == nullptr) {
    clang_disposeIndex(index);
    return "clang could not parse it (check the compiler options)";
  }
  Walk walk;
  walk.unit = unit;
  walk.header = clang_getFile(unit, path.c_str());
  walk.layouts = &layouts;
  layouts.errors = errorsOf(unit);
  clang_visitChildren(clang_getTranslationUnitCursor(unit), visitDeclaration, &walk);
  clang_disposeTranslationUnit(unit);
  clang_disposeIndex(index);
  return {};
}
