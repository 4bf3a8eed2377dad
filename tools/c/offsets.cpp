// clang's record layout through its C++ interface, reached from a libclang
// cursor: a declaration cursor holds its clang::Decl. libclang carries a
// copy of clang of its own, so the C++ interface is used only when both are
// the same clang and, on the first record with fields, give the offsets the
// C interface gives; otherwise every offset comes from the C interface.
#include "c/offsets.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Decl.h>
#include <clang/AST/RecordLayout.h>
#include <clang/Basic/Version.h>

#include <string>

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

// True when libclang is the clang of the C++ interface this was built with.
bool sameClang() {
  CXString version = clang_getClangVersion();
  std::string text = clang_getCString(version) != nullptr ? clang_getCString(version) : "";
  clang_disposeString(version);
  const std::string wanted = "clang version " CLANG_VERSION_STRING;
  std::size_t at = text.find(wanted);
  return at != std::string::npos && (at + wanted.size() == text.size() || text[at + wanted.size()] == ' ');
}

// The offsets as clang's layout of the record gives them.
std::vector<int64_t> offsetsByLayout(const clang::RecordDecl* record) {
  const clang::ASTRecordLayout& layout = record->getASTContext().getASTRecordLayout(record);
  std::vector<int64_t> offsets;
  for (unsigned at = 0; at < layout.getFieldCount(); ++at) offsets.push_back(static_cast<int64_t>(layout.getFieldOffset(at)));
  return offsets;
}

}  // namespace

std::vector<int64_t> fieldOffsetsOf(CXCursor definition) {
  const clang::RecordDecl* record = trust == Trust::no ? nullptr : recordDeclOf(definition);
  if (record == nullptr) return offsetsByCursor(definition);
  if (trust == Trust::yes) return offsetsByLayout(record);
  if (!sameClang()) {
    trust = Trust::no;
    return offsetsByCursor(definition);
  }
  std::vector<int64_t> byCursor = offsetsByCursor(definition);
  if (byCursor.empty()) return byCursor;  // the first record with fields decides
  trust = offsetsByLayout(record) == byCursor ? Trust::yes : Trust::no;
  return byCursor;
}
