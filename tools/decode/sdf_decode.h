// The decoder (sdfdump --decode): raw data read through a structure record of a
// definition file, every member's value, recursively through nested records,
// arrays, unions and bit-fields; as text or JSON; and the command that reads
// the data, picks the records and prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdf/sdf_file.h"

// A stretch of the data: bytes[0] lies at offset `base` of the whole data.
struct SdfDataView {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  uint64_t base = 0;
};

// One decoded member, array element or nested record.
struct SdfDecoded {
  enum class Form { integer, real, text, pointer, raw, record, array, missing };
  Form form = Form::raw;
  std::string name;      // as in the file; a bit-field without its widths; empty for an element
  std::string typeName;  // the member's type name
  int64_t index = -1;    // an array element's index, else -1
  uint64_t offset = 0;   // from the start of the data
  int64_t size = 0;
  bool isSigned = false;
  int64_t integer = 0;  // an integer's value (signed or not), a pointer's address
  double real = 0;
  std::string text;                // a string up to its first NUL
  std::vector<unsigned char> raw;  // raw bytes: of a raw member, a string, or a record cut by the depth limit
  bool bitField = false;
  int64_t bit = 0;
  int64_t bits = 0;
  int64_t droppedBits = 0;
  std::string recordName;  // the record of a nested member or element
  bool isUnion = false;
  bool depthLimit = false;  // a record nested too deep, shown as raw bytes
  std::vector<SdfDecoded> children;  // a record's members or an array's elements
};

// One record decoded from the data.
struct SdfDecodedRecord {
  std::string name;
  uint64_t offset = 0;
  int64_t size = 0;
  bool isUnion = false;
  bool complete = true;  // false when the data ends inside it
  std::vector<SdfDecoded> members;
};

// How deep records may lie inside records: a damaged file can make a record
// contain itself.
inline constexpr int kDecodeDepthLimit = 32;

// How many values one record may yield, so that a damaged file whose records
// nest one another many times over stays bounded; past it the rest is left out.
struct SdfDecodeBudget {
  std::size_t limit = 1000000;
  std::size_t used = 0;
  bool reached = false;
};

// Decodes structure record `at` of file over the data at offset `offset`.
SdfDecodedRecord decodeRecord(const SdfFile& file, std::size_t at, uint64_t offset, const SdfDataView& data,
                              SdfDecodeBudget& budget);

// One record as text: its line, then a line per member, indented by nesting.
std::string formatDecodedText(const SdfDecodedRecord& record);

// One record as a JSON object, an element of the array of records.
std::string formatDecodedJson(const SdfDecodedRecord& record);

// What sdfdump --decode was asked for.
struct SdfDecodeOptions {
  const char* name = nullptr;       // the structure record or type to decode by
  const char* seek = nullptr;       // --seek BYTES, or nullptr for 0
  const char* skip = nullptr;       // --skip RECORDS, or nullptr for 0
  const char* count = nullptr;      // --count N, or nullptr for 1
  bool json = false;
  const char* sdfPath = nullptr;
  const char* dataPath = nullptr;   // "-" for standard input
};

// Decodes the records asked for and prints them. Returns 0 when every record
// was whole, 1 when the data ended inside one or before one, 2 for an unknown
// name, a malformed number, a seek past the end, or a file that cannot be read.
int runDecode(const SdfDecodeOptions& options);
