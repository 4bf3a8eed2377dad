// The reader of structure definition files, which every job of the tools
// stands on: a file's records read and validated, printed as text or JSON, and
// the layout facts that follow from the records without being stored in them
// (the bits of every bit-field, array counts, unions, the resolution of type
// names, and which name of a record C is likely to know).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sdf_format.h"

// vx keeps the characters of a name that fit its field of the file: 32.
inline constexpr std::size_t kNameLimit = kNameField - 1;

// What a value of a member or type is, for readers that do not follow the
// type table themselves: an integer signed or not, a float, a pointer, a record,
// or bytes that have no numeric reading; its width in bits (of one element of
// an array; a bit-field's own bits), the record's index for a record.
struct SdfValueForm {
  enum class Kind { signedInteger, unsignedInteger, floating, pointer, record, bytes } kind = Kind::bytes;
  int64_t bits = 0;
  std::size_t record = 0;
};

struct SdfMember {
  std::string name;
  std::string typeName;
  int32_t size = 0;
  int32_t offset = 0;
  int kind = 0;
  int pointerKind = 0;
  int pointerDepth = 0;
  int present = 0;
  // Derived from the records by deriveLayoutFacts (below); not stored in the file.
  bool bitField = false;     // shares a bit-field unit: its name holds a ':' and its type is no record
  int64_t bit = 0;           // first bit within the unit, counted from the least significant
  int64_t bits = 0;          // bits it takes within the unit (0: no width could be read)
  int64_t droppedBits = 0;   // bits of its widths that lie past the unit, which the layout dropped
  int64_t elements = 0;      // element count of an array member (2 or more), else 0
  bool padding = false;      // stands for the target's padding (isPaddingName), not for data
  SdfValueForm form;         // what its value (an element's for an array) is
};

struct SdfStruct {
  std::string name;
  std::string description;
  int32_t size = 0;
  int32_t memberCount = 0;
  int marker = 0;
  int seg16 = 0;
  std::vector<SdfMember> members;
  bool isUnion = false;  // derived: two or more members, all at offset 0, not all in one bit-field unit
  bool nested = false;   // derived: a later record holds it (a member whose name and type name are its name)
  bool typedefCopy = false;  // derived: it repeats an earlier record of another name member for member
};

struct SdfType {
  std::string name;
  std::string baseName;
  int32_t size = 0;
  int32_t pointerDepth = 0;
  SdfValueForm form;  // derived: what a value of it is
};

struct SdfFile {
  int32_t numStructs = 0;
  int32_t numTypes = 0;
  std::vector<SdfStruct> structs;
  std::vector<SdfType> types;  // slots 1 .. numTypes; the closing zero record is not kept
  // Derived by deriveLayoutFacts (below): the index of the first type of
  // each name, the indexes of the structure records of each name in order,
  // and for a base name the first type without a pointer that has it (the
  // typedef name of a structure). Their keys are views of the records' own
  // names (a large file holds millions), so a copy of a file indexes its own.
  std::unordered_map<std::string_view, std::size_t> typeIndex;
  std::unordered_map<std::string_view, std::vector<std::size_t>> structIndex;
  std::unordered_map<std::string_view, std::size_t> typedefIndex;

  SdfFile() = default;
  SdfFile(SdfFile&&) = default;
  SdfFile& operator=(SdfFile&&) = default;
  SdfFile(const SdfFile& other);
  SdfFile& operator=(const SdfFile& other);
};

// Indexes the types and the structure records of file by name, and the typedef
// names by base name (the indexes of SdfFile); deriveLayoutFacts does it first.
void indexSdfNames(SdfFile& file);

// Parses a whole file image into file. Returns an empty text when the image is
// a valid definition file, else what is wrong with it.
std::string parseSdf(const std::vector<unsigned char>& bytes, SdfFile& file);

// The derived facts a reader fills in: all of them, or only those of the
// names (the indexes, the nested records and the typedef copies), which is
// what a comparison of the records with C's layouts needs.
enum class SdfFacts { all, names };

// Reads and parses the file at path ("-" is standard input); the result as for
// parseSdf, or the system's reason when the file cannot be opened or read.
std::string readSdf(const char* path, SdfFile& file, SdfFacts facts = SdfFacts::all);

// Reads only the header of the file at path: its structure and type counts,
// checked as parseSdf checks them. An empty text when the header is valid (the
// rest of the file is not read), else what is wrong or the system's reason.
std::string readSdfCounts(const char* path, int32_t& numStructs, int32_t& numTypes);

// How messages name a file argument: "standard input" for "-", else the path.
std::string fileDisplayName(const char* path);

// Reads the file at path as readSdf does; on a failure says why on standard
// error ("sdfdump: NAME: why") and returns false. For the commands of sdfdump.
bool loadSdf(const char* path, SdfFile& file, SdfFacts facts = SdfFacts::all);

// Writes text to standard output as it is.
void printText(const std::string& text);

// Readable text: the header counts, each structure with one line per member,
// then the type table.
std::string formatSdfText(const SdfFile& file);
// The same text written to stream piece by piece, so that no copy of the whole text is held.
void writeSdfText(const SdfFile& file, std::FILE* stream);
// The part of that text for one structure: its line and its member lines.
std::string formatStructText(const SdfStruct& structure);
// The part of that text for the type table: "types" and one line per slot.
std::string formatTypesText(const SdfFile& file);
// One line of the type table's text: the type in slot `slot` (counted from 1).
std::string formatTypeText(const SdfType& type, std::size_t slot);

// Every field of every record as JSON, and the derived facts: a member's bit
// position and width, element count and padding mark, and for members and
// types what their value is ("value": {"kind": "int", "signed": true,
// "bits": 32}; "cType" for the listing's reserved spellings). A bit-field's
// "name" is its name without its widths, the text of the file its "declarator".
std::string formatSdfJson(const SdfFile& file);
// The same JSON written to stream piece by piece.
void writeSdfJson(const SdfFile& file, std::FILE* stream);
// The same JSON handed to sink piece by piece, a record at a time.
void forEachSdfJsonPiece(const SdfFile& file, const std::function<void(const std::string&)>& sink);
// One record as a JSON object, as formatSdfJson writes it; a structure's member
// lines are indented by indent and two blanks more.
std::string formatStructJson(const SdfStruct& structure, const char* indent);
std::string formatMemberJson(const SdfMember& member);
std::string formatTypeJson(const SdfType& type, std::size_t slot);
// The JSON object of a value form, as the member and type objects hold it: a
// record by its index in the file's "structs".
std::string formatValueFormJson(const SdfValueForm& form);

// A text in double quotes, quotes and backslashes escaped, and bytes outside
// printable ASCII written as \xNN (text) or \u00NN (json).
std::string quoteText(const std::string& text, bool json);

// ---- Layout facts derived from the records ----
// The bit position and width of every bit-field member, the element count of
// every array member, whether a record is a union, and the type resolution that
// these and the decoder share.

// Fills the derived fields of every structure and member record of file (with
// SdfFacts::names only the indexes, nested and typedefCopy).
void deriveLayoutFacts(SdfFile& file, SdfFacts facts = SdfFacts::all);

// What a type name denotes once its base names have been followed.
struct SdfResolvedType {
  enum class Kind { unknown, builtin, record, pointer } kind = Kind::unknown;
  std::string builtin;               // the built-in type's name (kind builtin)
  std::size_t record = 0;            // index of the structure record (kind record)
};

// The spellings that the listing step gives the C types vx has no word for:
// typedefs of double (8 bytes) that stand for 64-bit integers, and of long (4
// bytes) that stands for a single-precision float. A chain of base names that
// reaches one of them ends there.
inline constexpr const char* kSdfInt64Name = "__vx_int64";
inline constexpr const char* kSdfUint64Name = "__vx_uint64";
inline constexpr const char* kSdfFloat32Name = "__vx_float32";

// The C type that one of those spellings stands for ("long long", "unsigned
// long long", "float"), or nullptr for any other name.
const char* sdfSpellingCType(const std::string& name);

// The listing of a target's layout writes the gaps its compiler leaves as byte
// arrays under names that begin so ("char __vx_pad1[3];"): padding, not data.
inline constexpr const char* kSdfPaddingPrefix = "__vx_pad";

// True for a member that stands for the target's padding: its name begins with kSdfPaddingPrefix.
bool isPaddingName(const std::string& name);

// Resolves a type name: a built-in name or one of the spellings above, then a structure record of that name
// (the last one before record index `before`, else the first in the file), then
// the type table's first entry of that name, a pointer when its pointer depth is
// not 0, else followed through its base name. Stops after a bounded number of
// steps, so a damaged file whose base names loop resolves to unknown.
SdfResolvedType resolveType(const SdfFile& file, const std::string& name, std::size_t before);

// The size of one element of a member of record index `at`: 4 bytes for a
// pointer member, as vx gives every member declared with a `*`, unless its type
// is a pointer type and its size is no multiple of 4 (then only an array of that
// type can have made it, as `PSZ a[3]` does when /16 makes PSZ 2 bytes); else
// its type's or record's size; 0 when unknown. The records of `PSZ *p` and of
// `PSZ a[2]` under /16 are alike, and read as the pointer.
int64_t elementSizeOf(const SdfFile& file, std::size_t at, const SdfMember& member);

// The first type of the table named name, or nullptr (by the index of deriveLayoutFacts).
const SdfType* typeNamed(const SdfFile& file, const std::string& name);

// True for a pointer member: a pointer kind or depth that is not 0.
bool isPointerMember(const SdfMember& member);

// The name of a bit-field member without its widths: "fA : 1, fB : 15" gives "fA, fB".
std::string bitFieldName(const std::string& name);

// One declarator of a bit-field member that holds several ("fA : 1, fB : 15"),
// with its bits within the unit.
struct SdfBitPart {
  std::string name;
  int64_t bit = 0;
  int64_t bits = 0;
  int64_t droppedBits = 0;
};

// The declarators of a bit-field member that holds two or more, in order, each
// after the bits of the one before; empty for any other member.
std::vector<SdfBitPart> bitFieldParts(const SdfMember& member);

// True for a built-in type or spelling whose integers are signed: CHAR, char,
// SHORT, short, INT, int, LONG, long and __vx_int64.
bool isSignedBuiltinName(const std::string& name);

// True for one of the built-in types that vx registers before a source is read.
bool isBuiltinTypeName(const std::string& name);

// True when record `at` repeats an earlier record of another name member for
// member: the copy that a typedef of a known structure writes under its new name
// (the derived mark typedefCopy).
bool isTypedefCopy(const SdfFile& file, std::size_t at);

// The first typedef name without a pointer whose base name is name, or nullptr.
const SdfType* typedefOf(const SdfFile& file, const std::string& name);

// True when the file suggests a typedef name rather than a tag for record `at`:
// a type of that name, or a record with the members of an earlier one (the copy
// that typedef struct X Y; writes). A guess, for when C has both names.
bool prefersTypedefName(const SdfFile& file, std::size_t at);
