// The reader of C, which the check and the C checks stand on: the C compiler's
// view of a header through libclang, every structure and union that it
// defines, with clang's packed record layout (size, alignment, the offset and
// width of each field) and what the layout model of vx needs to know of each
// field's type; one parse of the header, one walk of its syntax tree. Also
// names as C spells them: the test of a C identifier, and the names C gives a
// record of a definition file and its members.
#pragma once

#include <clang-c/Index.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "c/layout_mode.h"

// What a field's type is made of, as vx would size it: a count of elements of
// a float, a structure or union, or anything else of a fixed C size.
enum class CElementKind : uint8_t { plain, floating, record };

// The name the C reader gives the n-th anonymous structure or union member of
// a record (counted from 1): C has none, and the listing writes the member
// under this one, so that both sides pair it.
std::string anonymousMemberName(int ordinal);

// A clang text as a string; the clang text is disposed.
std::string take(CXString text);

// Steps through sugar that does not change a type's layout: elaborated and attributed types.
CXType unsugared(CXType type);

// Calls visit with each of the unit's diagnostics of error severity, in
// clang's order, until it returns false; false when it stopped one.
bool forEachError(CXTranslationUnit unit, const std::function<bool(CXDiagnostic)>& visit);

// True for a member name the listing makes up to fill the rest of a bit-field unit.
bool isFillerName(const std::string& name);

struct CField {
  // In order of size, so that a field takes no padding: a header of a
  // million fields holds a million of these.
  std::string name;  // an anonymous member gets anonymousMemberName; empty for an unnamed bit-field
  CXCursor cursor{};       // the field's declaration, valid while the parsed unit lives
  int64_t bitOffset = 0;  // from the start of the record
  int64_t size = 0;       // bytes of the field's type (of the declared type for a bit-field; 0 for a flexible [])
  int64_t elementCount = 1;       // the dimensions written with the field and its array types
  int64_t elementSize = 0;        // C's size of one element
  int32_t bitWidth = 0;   // bit-fields only
  int firstLine = 0;      // lines of the header the declaration spans; 0 when it lies elsewhere
  int lastLine = 0;
  int record = -1;                // index of the element's record, for CElementKind::record
  // Where clang's presumed location puts the field's name (what the listing's
  // line map says of it): its line, and its file by index in CLayouts::placeFiles.
  unsigned placeLine = 0;
  unsigned placeFile = 0;
  CElementKind element = CElementKind::plain;
  bool anonymous = false;  // a structure or union member without a name of its own
  bool padding = false;    // an unnamed bit-field: it only moves the bits after it
  bool bitField = false;
  bool typedefDimension = false;  // a typedef of an array type hides a dimension vx drops
};

struct CRecord {
  std::string tag;  // empty for an anonymous structure or union
  // The listing's name of an anonymous record that no typedef names: it is
  // written at the top level under "__vx_recordN" when it cannot be nested.
  std::string madeName;
  CXCursor cursor{};  // the definition, valid while the parsed unit lives
  int64_t size = -1;  // negative when clang gives no layout
  int64_t alignment = 1;
  std::string problem;  // why the record has no usable layout, else empty
  std::vector<CField> fields;
  int firstLine = 0;  // lines of the header its definition spans; 0 when it lies in another file or the prelude
  int lastLine = 0;
  std::string file;   // the file its definition stands in, whichever it is, and its line there
  int fileLine = 0;
  // The flags beside the line, where they take no padding of their own.
  bool isUnion = false;
  bool systemHeader = false;  // its definition lies in a system header (found through a system include directory)
  std::vector<std::string> typedefNames;  // the names typedefs give it, in the order of the header
};

struct CLayouts {
  std::vector<CRecord> records;
  std::map<std::string, int> tags;        // tag -> record, first definition
  std::map<std::string, int> typedefs;    // typedef name -> record; -1 for a name of an incomplete one
  std::vector<std::string> declaredTags;  // tags declared but never defined
  std::vector<std::string> errors;        // clang's error messages on the header: "FILE:LINE: message"
  // Every typedef, enumeration and record definition in the order of the
  // text (nested ones where they stand), valid while the parsed unit lives.
  std::vector<CXCursor> declarations;
  // The record of each definition met, by its cursor's declaration (data[0]).
  std::unordered_map<const void*, int> recordIndex;
  // The files of the fields' presumed places (CField::placeFile), each once;
  // the first, "", for a field without one.
  std::vector<std::string> placeFiles{""};
  // Tags and typedef names longer than vx keeps, with the name vx stores for
  // each: the first 32 characters, and for a later name cut alike the first
  // ones and "_2", "_3", ... (in the order of the text). The tags and
  // typedefs above know each under this name too, and the made names of records.
  std::map<std::string, std::string> vxNames;
  // What readCLayouts read: the layout mode (set before a walk: in the packed
  // one, a record clang aligns above 1 under pack(1) has no usable layout),
  // the target clang laid the header out for and its pointers' size in bytes,
  // and (when asked) the names of the header's macros, which would rename a
  // member written after it.
  LayoutMode mode = LayoutMode::packed;
  std::string target;
  int pointerBytes = 0;
  std::set<std::string> macros;
  // The header is itself a system header of the parse (see isSystemHeaderFile):
  // the records of the system headers are then its own.
  bool headerIsSystem = false;
};

// What a header for vx takes as given, as C: vx's built-in type names and the
// pointer and calling-convention words, put before the header by the check
// and the listing alike.
const char* vxPrelude();

// A parsed translation unit, disposed with its index when it goes.
struct CUnit {
  CXIndex index = nullptr;
  CXTranslationUnit unit = nullptr;
  CUnit() = default;
  CUnit(const CUnit&) = delete;
  CUnit& operator=(const CUnit&) = delete;
  ~CUnit();
};

// A file clang reads from memory instead of the disk.
struct CUnsaved {
  std::string path;
  std::string text;
};

// Parses mainFile as C with the arguments, functions bodies skipped and going
// on after errors, and clang's parse flags added. Returns an empty text on
// success, else why clang could not run. Every parse is counted (cParseCount),
// and with VX_TRACE_PARSES=FILE in the environment it adds the line
// "PROGRAM: parse of MAINFILE" to FILE, so that a test can count the parses of
// a run and of the programs it runs.
std::string parseCUnit(const std::string& mainFile, const std::vector<CUnsaved>& unsaved,
                       const std::vector<std::string>& arguments, CUnit& parsed, unsigned flags = 0);

// How many parses parseCUnit has made in this process.
int cParseCount();

// One of clang's errors as CLayouts::errors holds it, "FILE:LINE: message":
// a file of header by headerName, the prelude and the options as "(prelude)".
std::string cErrorText(CXDiagnostic diagnostic, CXFile header, const std::string& headerName);

// The target a parsed unit is laid out for and the size of its pointers in
// bytes, into layouts.target and layouts.pointerBytes.
void readCTarget(const CUnit& parsed, CLayouts& layouts);

// Drops the layouts' cursors (the declarations, the records' and fields'),
// which die with their unit: what is left outlives it.
void detachCursors(CLayouts& layouts);

// The one walk of a parsed unit: every record with clang's layout, the tags
// and typedefs, and the declarations in their order. Lines are counted in
// the file named header (none when it is empty), which the errors name shownAs
// (the path itself when empty).
void walkCUnit(const CUnit& parsed, const std::string& header, CLayouts& layouts, const std::string& shownAs = {});

// The index of the record of a definition cursor met by the walk, or -1.
int recordIndexOf(const CLayouts& layouts, CXCursor definition);

// True when a cursor lies in a system header: one the parse found through a
// system include directory (the target's headers, /usr/include, clang's own).
bool inSystemHeader(CXCursor cursor);

// True when header is itself a system header of the parsed unit: a system
// header of the unit lies in its directory (by their real paths), as
// windows.h lies with the headers it includes.
bool isSystemHeaderFile(CXTranslationUnit unit, const std::string& header);

// Parses header with clang, with the compiler options given (-target
// i686-linux-gnu unless they name a target), in a layout mode. packed:
// #pragma pack(1), the prelude, the files of -include options and the header,
// whose own #pragma pack lines (and those of the files it includes) are left
// out, bit-fields in the platform's units (-mms-bitfields). abi: the prelude,
// the files of -include options and the header as it is, laid out by the
// target's own rules; a target whose pointers are not 4 bytes is refused.
// With macros, also the names of the macros the parse defines. knownFiles
// are files the header is known to include (another parse of it read them):
// in the packed mode those with pack lines are read without them from the
// first parse on, which spares the second parse when they are all there.
// Returns an empty text on success, else why it could not run.
std::string readCLayouts(const std::string& header, const std::vector<std::string>& options, CLayouts& layouts,
                         LayoutMode mode = LayoutMode::packed, bool macros = false,
                         const std::vector<std::string>& knownFiles = {});

// ---- Names as C spells them ----

// True for a character of a C identifier: a letter, a digit, '_', and as
// clang and gcc take them '$' and the bytes of UTF-8 letters.
inline bool isCIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// True for a C identifier: no digit first, then the characters above.
inline bool isCIdentifier(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (char c : text) {
    if (!isCIdentifierCharacter(c)) return false;
  }
  return true;
}

// The C names of one structure record and of its members, as the header's
// syntax tree gives them.
struct CNamesOfRecord {
  std::string type;                        // "struct TAG", "union TAG" or a typedef name; empty: none
  std::string reason;                      // why there is no type name
  std::vector<std::string> members;        // per member: the name offsetof takes, empty when left out
  std::vector<std::string> memberReasons;  // why a member is left out
};
