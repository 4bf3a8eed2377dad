// clang's record layouts and declarations through its C++ interface, reached
// from a libclang cursor: a declaration cursor holds its clang::Decl.
// libclang carries a copy of clang of its own, so the C++ interface is used
// only when both are the same clang and give what the C interface gives (the
// offsets on the first record with fields, here; the fields, names and
// places on their first 64, in layout.cpp); otherwise everything comes
// from the C interface.
#include "c/offsets.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Decl.h>
#include <clang/AST/RecordLayout.h>
#include <clang/Basic/Version.h>
#include <clang/Lex/Lexer.h>

#include <cstring>
#include <string>

#include "c/layout.h"

namespace {

// Whether the C++ interface may be used: unknown until the first record with fields.
enum class Trust { unknown, yes, no };
Trust trust = Trust::unknown;

// The record declaration of a definition cursor, or null.
const clang::RecordDecl* recordDeclOf(CXCursor definition) {
  CXCursorKind kind = clang_getCursorKind(definition);
  if (kind != CXCursor_StructDecl && kind != CXCursor_UnionDecl) return nullptr;
  const auto* decl = static_cast<const clang::Decl*>(definition.data[0]);
  const auto* record = decl == nullptr ? nullptr : llvm::dyn_cast<clang::RecordDecl>(decl);
  if (record == nullptr || record->isInvalidDecl() || !record->isCompleteDefinition()) return nullptr;
  return record;
}

// The offsets as the C interface gives them, one call per field.
std::vector<int64_t> offsetsByCursor(CXCursor definition) {
  std::vector<int64_t> offsets;
  clang_Type_visitFields(
      clang_getCursorType(definition),
      [](CXCursor field, CXClientData data) {
        long long offset = clang_Cursor_getOffsetOfField(field);
        static_cast<std::vector<int64_t>*>(data)->push_back(offset >= 0 ? offset : -1);
        return CXVisit_Continue;
      },
      &offsets);
  return offsets;
}

// The offsets as clang's layout of the record gives them.
std::vector<int64_t> offsetsByLayout(const clang::RecordDecl* record) {
  const clang::ASTRecordLayout& layout = record->getASTContext().getASTRecordLayout(record);
  std::vector<int64_t> offsets;
  for (unsigned at = 0; at < layout.getFieldCount(); ++at) offsets.push_back(static_cast<int64_t>(layout.getFieldOffset(at)));
  return offsets;
}

// ---- A field read through the C++ interface ----

// True when libclang would hand a type on as another one (MakeCXType): an
// attributed type as its equivalent, a parenthesized or decayed one as its
// inner type. Such a type is left to the C interface.
bool libclangRetypes(clang::QualType type) {
  const clang::Type* node = type.getTypePtr();
  return node->getAs<clang::AttributedType>() != nullptr || llvm::isa<clang::ParenType>(node) ||
         llvm::isa<clang::DecayedType>(node);
}

// The line of a location in the header (as clang_getExpansionLocation and
// clang_File_isEqual give it); 0 when it lies in another file.
int headerLineOf(const clang::SourceManager& sources, clang::SourceLocation location, const clang::FileEntry* header) {
  if (location.isInvalid() || header == nullptr) return 0;
  clang::SourceLocation expansion = sources.getExpansionLoc(location);
  bool invalid = false;
  const clang::SrcMgr::SLocEntry& entry = sources.getSLocEntry(sources.getFileID(expansion), &invalid);
  if (invalid || !entry.isFile()) return 0;
  const clang::FileEntry* file = sources.getFileEntryForSLocEntry(entry);
  if (file == nullptr || (file != header && file->getUniqueID() != header->getUniqueID())) return 0;
  return static_cast<int>(sources.getExpansionLineNumber(expansion));
}

// True when the token at a location may go on past the end of its line: the
// line ends in a backslash (or the trigraph of one), with blanks after it or
// not, or the text ends without a line end. Else the token ends on its line.
bool mayContinueOnNextLine(const clang::SourceManager& sources, clang::SourceLocation location) {
  bool invalid = false;
  const char* text = sources.getCharacterData(location, &invalid);
  const char* lineEnd = invalid ? nullptr : std::strchr(text, '\n');  // source buffers end in a NUL
  if (lineEnd == nullptr) return true;
  while (lineEnd > text && (lineEnd[-1] == ' ' || lineEnd[-1] == '\t' || lineEnd[-1] == '\r' || lineEnd[-1] == '\f' || lineEnd[-1] == '\v'))
    --lineEnd;
  return lineEnd > text && (lineEnd[-1] == '\\' || lineEnd[-1] == '/');
}

// The lines of the header a declaration spans, as its cursor's extent gives
// them: the end is past its last token (measured only when that token may
// reach the next line). False for a declaration that starts or ends inside a macro.
bool headerLinesOf(const clang::Decl& declaration, const clang::FileEntry* header, int& firstLine, int& lastLine) {
  const clang::ASTContext& context = declaration.getASTContext();
  const clang::SourceManager& sources = context.getSourceManager();
  clang::SourceRange range = declaration.getSourceRange();
  if (range.getBegin().isMacroID() || range.getEnd().isMacroID()) return false;
  clang::SourceLocation end = range.getEnd();
  if (end.isValid() && mayContinueOnNextLine(sources, end))
    end = end.getLocWithOffset(clang::Lexer::MeasureTokenLength(end, sources, context.getLangOpts()));
  firstLine = headerLineOf(sources, range.getBegin(), header);
  lastLine = headerLineOf(sources, end, header);
  return true;
}

// Bytes of a complete type of a fixed size (clang_Type_getSizeOf).
int64_t sizeOf(const clang::ASTContext& context, clang::QualType type) {
  return context.getTypeSizeInChars(type).getQuantity();
}

// The element kind of a type and, for a structure or union, its definition.
void describeKind(clang::QualType type, CField& field, const void*& elementRecord) {
  const clang::Type* canonical = type.getCanonicalType().getTypePtr();
  if (const auto* builtin = llvm::dyn_cast<clang::BuiltinType>(canonical)) {
    if (builtin->getKind() == clang::BuiltinType::Float) field.element = CElementKind::floating;
  } else if (const auto* record = llvm::dyn_cast<clang::RecordType>(canonical)) {
    if (const clang::TagDecl* definition = record->getDecl()->getDefinition()) {
      field.element = CElementKind::record;
      elementRecord = definition;
    }
  }
}

// What vx's model needs of a field's type of size bytes, as describeElement
// in layout.cpp reads it: the type is stepped through typedefs and arrays
// only when it is an array. False for sugar that libclang would step through otherwise.
bool describeElementDirectly(const clang::ASTContext& context, clang::QualType type, int64_t size, CField& field,
                             const void*& elementRecord) {
  if (!llvm::isa<clang::ConstantArrayType>(type.getCanonicalType().getTypePtr())) {
    field.elementSize = size > 0 ? size : 0;  // the type is its own element
    describeKind(type, field, elementRecord);
    return true;
  }
  for (;;) {
    if (libclangRetypes(type)) return false;
    const clang::Type* node = type.getTypePtr();
    if (const auto* elaborated = llvm::dyn_cast<clang::ElaboratedType>(node)) {
      type = elaborated->getNamedType();
    } else if (const auto* alias = llvm::dyn_cast<clang::TypedefType>(node)) {
      clang::QualType underlying = alias->getDecl()->getUnderlyingType();
      for (;;) {
        if (libclangRetypes(underlying)) return false;
        if (const auto* named = llvm::dyn_cast<clang::ElaboratedType>(underlying.getTypePtr())) {
          underlying = named->getNamedType();
        } else if (const auto* array = llvm::dyn_cast<clang::ConstantArrayType>(underlying.getTypePtr())) {
          field.typedefDimension = true;  // vx gives a typedef of an array the size of its element type
          underlying = array->getElementType();
        } else {
          break;
        }
      }
      type = underlying;
    } else if (const auto* array = llvm::dyn_cast<clang::ConstantArrayType>(node)) {
      field.elementCount *= array->getSize().getSExtValue();
      type = array->getElementType();
    } else {
      break;
    }
  }
  if (type->isIncompleteType() || !type->isConstantSizeType()) return false;
  int64_t elementSize = sizeOf(context, type);
  field.elementSize = elementSize > 0 ? elementSize : 0;
  describeKind(type, field, elementRecord);
  return true;
}

}  // namespace

bool sameClangInside() {
  static const bool same = [] {
    CXString version = clang_getClangVersion();
    std::string text = clang_getCString(version) != nullptr ? clang_getCString(version) : "";
    clang_disposeString(version);
    const std::string wanted = "clang version " CLANG_VERSION_STRING;
    std::size_t at = text.find(wanted);
    return at != std::string::npos && (at + wanted.size() == text.size() || text[at + wanted.size()] == ' ');
  }();
  return same;
}

bool readFieldDirectly(CXCursor cursor, CXFile header, CField& field, const void*& elementRecord) {
  if (clang_getCursorKind(cursor) != CXCursor_FieldDecl) return false;
  const auto* declaration = llvm::dyn_cast_or_null<clang::FieldDecl>(static_cast<const clang::Decl*>(cursor.data[0]));
  if (declaration == nullptr || declaration->isInvalidDecl()) return false;
  const clang::ASTContext& context = declaration->getASTContext();
  clang::QualType type = declaration->getType();
  if (type->isIncompleteType() || !type->isConstantSizeType()) return false;
  if (!headerLinesOf(*declaration, static_cast<const clang::FileEntry*>(header), field.firstLine, field.lastLine))
    return false;
  field.size = sizeOf(context, type);
  if (!describeElementDirectly(context, type, field.size, field, elementRecord)) return false;
  field.cursor = cursor;
  field.name = declaration->getName().str();
  field.bitField = declaration->isBitField();
  field.anonymous = field.name.empty() && !field.bitField && llvm::isa<clang::RecordType>(type.getCanonicalType().getTypePtr());
  if (field.bitField) field.bitWidth = clang_getFieldDeclBitWidth(cursor);
  field.padding = field.bitField && field.name.empty();
  return true;
}

bool readPlaceDirectly(CXCursor definition, CXFile header, CRecord& record) {
  if (!clang_isDeclaration(clang_getCursorKind(definition)) || definition.data[0] == nullptr) return false;
  const auto& declaration = *static_cast<const clang::Decl*>(definition.data[0]);
  if (!headerLinesOf(declaration, static_cast<const clang::FileEntry*>(header), record.firstLine, record.lastLine))
    return false;
  // The file and line of the start, as clang_getExpansionLocation and clang_getFileName give them.
  const clang::SourceManager& sources = declaration.getASTContext().getSourceManager();
  clang::SourceLocation start = declaration.getSourceRange().getBegin();
  record.file.clear();
  record.fileLine = 0;
  if (start.isInvalid()) return true;
  clang::SourceLocation expansion = sources.getExpansionLoc(start);
  bool invalid = false;
  const clang::SrcMgr::SLocEntry& entry = sources.getSLocEntry(sources.getFileID(expansion), &invalid);
  if (invalid || !entry.isFile()) return true;
  const clang::FileEntry* file = sources.getFileEntryForSLocEntry(entry);
  if (file != nullptr) record.file = file->getName().str();
  record.fileLine = static_cast<int>(sources.getExpansionLineNumber(expansion));
  return true;
}

bool presumedPlaceDirectly(CXCursor cursor, unsigned& line, const char*& file) {
  if (!clang_isDeclaration(clang_getCursorKind(cursor)) || cursor.data[0] == nullptr) return false;
  const auto& declaration = *static_cast<const clang::Decl*>(cursor.data[0]);
  line = 0;
  file = nullptr;
  clang::SourceLocation location = declaration.getLocation();
  if (location.isInvalid()) return true;
  clang::PresumedLoc place = declaration.getASTContext().getSourceManager().getPresumedLoc(location);
  if (place.isInvalid()) return true;
  line = place.getLine();
  file = place.getFilename();
  return true;
}

bool nameDirectly(CXCursor cursor, std::string& name) {
  if (!clang_isDeclaration(clang_getCursorKind(cursor))) return false;
  const auto* declaration = llvm::dyn_cast_or_null<clang::NamedDecl>(static_cast<const clang::Decl*>(cursor.data[0]));
  if (declaration == nullptr || !declaration->getDeclName().isIdentifier()) return false;
  name = declaration->getName().str();
  return true;
}

std::vector<int64_t> fieldOffsetsOf(CXCursor definition) {
  const clang::RecordDecl* record = trust == Trust::no ? nullptr : recordDeclOf(definition);
  if (record == nullptr) return offsetsByCursor(definition);
  if (trust == Trust::yes) return offsetsByLayout(record);
  if (!sameClangInside()) {
    trust = Trust::no;
    return offsetsByCursor(definition);
  }
  std::vector<int64_t> byCursor = offsetsByCursor(definition);
  if (byCursor.empty()) return byCursor;  // the first record with fields decides
  trust = offsetsByLayout(record) == byCursor ? Trust::yes : Trust::no;
  return byCursor;
}
