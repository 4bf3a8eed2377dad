// The decoder (sdfdump --decode): raw data read through a structure record of a
// definition file, every member's value, recursively through nested records,
// arrays, unions and bit-fields, written as text or JSON while the members are
// walked, so that nothing of a record is held but the path to the member being
// written; and the command that reads the data, picks the records and prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdf/file.h"

// A stretch of the data: bytes[0] lies at offset `base` of the whole data.
struct SdfDataView {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  uint64_t base = 0;
};

// How deep records may lie inside records: a damaged file can make a record
// contain itself.
inline constexpr int kDecodeDepthLimit = 32;

// How many values, and how many bytes of output, one record may yield, so that
// a damaged file whose records nest one another many times over, or whose
// members overlie the same wide bytes, stays bounded; past either the rest of
// the record is left out.
struct SdfDecodeBudget {
  enum class Reached { none, values, bytes };
  std::size_t valueLimit = 1000000;
  std::size_t byteLimit = std::size_t{256} << 20;
  std::size_t values = 0;
  std::size_t bytes = 0;
  Reached reached = Reached::none;
};

// Where the decoded text goes: gathered in `text` (the decoder appends to it
// directly), and handed to `stream` in chunks when one is set.
struct SdfDecodeOutput {
  std::FILE* stream = nullptr;
  std::string text;
  void write(std::string_view piece);
  void flush();
  void flushWhenFull();  // flushes once a chunk has gathered
};

// What decoding a file's records prepares once and reuses for every record of
// the data: for each structure record when it is first met, its members' names
// and types quoted, their types resolved and their element sizes found.
struct SdfRecordPlan;
struct SdfDecodePlans {
  SdfDecodePlans(const SdfFile& file, bool json, bool showPadding = false);
  ~SdfDecodePlans();
  const SdfFile& file;
  bool json;
  bool showPadding;  // padding members with their bytes, else marked without a value
  std::vector<std::unique_ptr<SdfRecordPlan>> records;  // by record index, empty until met
};

// Decodes structure record `at` of file over the data at offset `offset` and
// writes it to out: as text, its line and a line per member indented by nesting;
// as JSON, one object (an element of the array of records). Returns true when
// the data holds the record and every member it reached. Padding members are
// marked as padding, their bytes shown only when plans.showPadding.
bool decodeRecord(SdfDecodePlans& plans, std::size_t at, uint64_t offset, const SdfDataView& data,
                  SdfDecodeBudget& budget, SdfDecodeOutput& out);
// The same with plans of its own, for one record.
bool decodeRecord(const SdfFile& file, std::size_t at, uint64_t offset, const SdfDataView& data, bool json,
                  SdfDecodeBudget& budget, SdfDecodeOutput& out);

// What decodeRecords is asked for: the record, how many (0: every whole one the
// data holds), the form, and the bounds of each record.
struct SdfDecodeRequest {
  std::size_t record = 0;
  uint64_t count = 1;
  bool json = false;
  bool showPadding = false;
  std::size_t valueLimit = SdfDecodeBudget{}.valueLimit;
  std::size_t byteLimit = SdfDecodeBudget{}.byteLimit;
};

// Hands out the data record by record: the next `size` bytes (fewer where the
// data ends), with the offset of the first; the bytes stay valid until the next call.
using SdfRecordSource = std::function<SdfDataView(uint64_t size)>;

// A source over bytes in memory, which lie at offset data.base on.
SdfRecordSource memoryRecordSource(const SdfDataView& data);

// Decodes the records one after the other as the source hands them out, each
// over its own bytes, and writes each to out as soon as it is decoded (JSON
// records separated, without the brackets of the array). A record of size 0
// (or less) is decoded once. Stops at the end of the data, at a record cut
// short and at a bound; each reason goes to report. Returns how many records
// were written and 0, or 1 when the data ended inside or before a record or a
// bound was reached.
struct SdfDecodeOutcome {
  int status = 0;
  uint64_t decoded = 0;
};
SdfDecodeOutcome decodeRecords(const SdfFile& file, const SdfDecodeRequest& request, const SdfRecordSource& next,
                               const std::string& dataName, SdfDecodeOutput& out,
                               const std::function<void(const std::string&)>& report);

// What sdfdump --decode was asked for.
struct SdfDecodeOptions {
  const char* name = nullptr;       // the structure record or type to decode by
  const char* seek = nullptr;       // --seek BYTES, or nullptr for 0
  const char* skip = nullptr;       // --skip RECORDS, or nullptr for 0
  const char* count = nullptr;      // --count N, or nullptr for 1
  bool json = false;
  bool showPadding = false;         // --padding: the bytes of padding members too
  const char* sdfPath = nullptr;
  const char* dataPath = nullptr;   // "-" for standard input
};

// Decodes the records asked for and prints them. Returns 0 when every record
// was whole, 1 when the data ended inside one or before one or a record reached
// a bound, 2 for an unknown name, a malformed number, a seek past the end, or a
// file that cannot be read.
int runDecode(const SdfDecodeOptions& options);
