// libFuzzer harness of the definition file reader and everything that works on
// what it reads: the text and JSON dumps, the C checks, the layout diff, the
// layout pages and the decoder. An input is a 2-byte little-endian length N, N
// bytes of a definition file, 7 bytes that steer the decoder (a 4-byte count, a
// 2-byte seek and a byte of flags, all little-endian), then the data to decode.
// A file the reader accepts is dumped (its JSON must parse, and the dumps
// written piece by piece must be the same text), diffed against itself (which
// must find no difference), against the file without its padding members
// (which must name no padding member) and against an empty file, drawn as a
// page and as a diff page (whose elements no text of the file may end); every
// structure record is decoded over the data from a few starting points, and a
// few are decoded `count` times from the seek on, as text and as JSON, which
// must parse and stay within the bounds. Flag 1 repeats the data to 256 KiB,
// so that wide members find their bytes there; flag 2 shows the bytes of
// padding members.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cchecks/cchecks.h"
#include "decode/decode.h"
#include "diff/diff.h"
#include "page/page.h"
#include "sdf/file.h"

namespace {

// Far fewer values and bytes per record than sdfdump allows, so that an input
// whose records hold each other many times over, or whose wide members overlie
// the same bytes, stays fast under the sanitizers.
constexpr std::size_t kValueLimit = 2000;
constexpr std::size_t kByteLimit = 64 * 1024;
// Of the records decoded `count` times: fewer values, and at most this much data.
constexpr std::size_t kRunValueLimit = 256;
constexpr std::size_t kRunDataLimit = 512;
// What a record may write past its bound: the closing of the levels it had open.
constexpr std::size_t kBoundSlack = 8 * 64;

// Aborts with a message.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

// One record decoded at offset over view, as text and as JSON; the JSON must
// parse and neither may pass the bytes bound by more than the closing brackets.
void decodeOnce(const SdfFile& file, std::size_t at, uint64_t offset, const SdfDataView& view, bool showPadding) {
  for (bool json : {false, true}) {
    SdfDecodeBudget budget;
    budget.valueLimit = kValueLimit;
    budget.byteLimit = kByteLimit;
    SdfDecodeOutput out;
    SdfDecodePlans plans(file, json, showPadding);
    decodeRecord(plans, at, offset, view, budget, out);
    if (out.text.size() != budget.bytes || out.text.size() > kByteLimit + kBoundSlack) {
      fail("a record wrote " + std::to_string(out.text.size()) + " bytes, counted " + std::to_string(budget.bytes));
    }
    if (json && !nlohmann::json::accept(out.text)) fail("a record's JSON does not parse:\n" + out.text);
  }
}

// Decodes record `at` over the data at a few offsets.
void decodeEverywhere(const SdfFile& file, std::size_t at, const std::vector<unsigned char>& data, bool showPadding) {
  SdfDataView view{data.data(), data.size(), 0};
  const uint64_t offsets[] = {0, 1, data.size() / 2, data.size(), uint64_t{1} << 40};
  for (uint64_t offset : offsets) decodeOnce(file, at, offset, view, showPadding);
  // A view whose bytes begin later in the data, as after a seek.
  SdfDataView later{data.data() + data.size() / 3, data.size() - data.size() / 3, data.size() / 3};
  decodeOnce(file, at, 0, later, showPadding);
}

// Decodes record `at` count times from seek on, as sdfdump does, as text and
// as JSON: a record of size 0 once, else no more records than the data holds.
void decodeRecordsOf(const SdfFile& file, std::size_t at, uint64_t count, uint64_t seek,
                     const std::vector<unsigned char>& data, bool showPadding) {
  uint64_t start = std::min<uint64_t>(seek, data.size());
  SdfDataView view{data.data() + start, std::min<std::size_t>(data.size() - start, kRunDataLimit), start};
  int32_t size = file.structs[at].size;
  if (size <= 0 && count == 0) return;  // sdfdump refuses it: it cannot count such records
  for (bool json : {false, true}) {
    SdfDecodeRequest request;
    request.record = at;
    request.count = count;
    request.json = json;
    request.showPadding = showPadding;
    request.valueLimit = kRunValueLimit;
    request.byteLimit = kByteLimit;
    SdfDecodeOutput out;
    SdfDecodeOutcome outcome = decodeRecords(file, request, memoryRecordSource(view), "data", out, [](const std::string&) {});
    uint64_t most = size <= 0 ? 1 : view.size / static_cast<uint64_t>(size) + 1;
    if (outcome.decoded > most) fail(std::to_string(outcome.decoded) + " records decoded, at most " + std::to_string(most));
    if (json && !nlohmann::json::accept("[" + out.text + "]")) fail("the records' JSON does not parse:\n" + out.text);
  }
}

// The data repeated up to 256 KiB.
std::vector<unsigned char> widened(const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out;
  if (data.empty()) return out;
  while (out.size() < 256 * 1024) out.insert(out.end(), data.begin(), data.end());
  return out;
}

uint64_t littleEndian(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int at = size; at-- > 0;) value = (value << 8) | bytes[at];
  return value;
}

// Aborts when a layout page holds more than the two "</script" that close its
// data and its script: text from the file would have ended an element.
void checkPage(const std::string& page) {
  std::size_t ends = 0;
  for (std::size_t at = page.find("</script"); at != std::string::npos; at = page.find("</script", at + 1)) ++ends;
  if (ends == 2) return;
  std::fprintf(stderr, "a layout page holds %zu \"</script\"\n", ends);
  std::abort();
}

// The dumps as one text and piece by piece are the same; the JSON parses.
void checkDumps(const SdfFile& file) {
  std::string json = formatSdfJson(file);
  if (!nlohmann::json::accept(json)) fail("the dump's JSON does not parse:\n" + json);
  std::string pieces;
  forEachSdfJsonPiece(file, [&pieces](const std::string& piece) { pieces += piece; });
  if (pieces != json) fail("the dump's JSON piece by piece differs from the whole");
}

// The file against itself without its padding members: the diff names no
// padding member (a gap is no member), whatever else it finds.
void checkPaddingDiff(const SdfFile& file) {
  SdfFile bare = file;
  for (SdfStruct& record : bare.structs) {
    std::erase_if(record.members, [](const SdfMember& member) { return member.padding; });
    record.memberCount = static_cast<int32_t>(record.members.size());
  }
  deriveLayoutFacts(bare);
  const SdfFile& stripped = bare;
  for (const auto& [from, to] : {std::pair{&file, &stripped}, std::pair{&stripped, &file}}) {
    SdfDiff diff = diffSdf(*from, *to);
    for (const SdfStructChange& change : diff.structs) {
      for (const SdfMemberChange& member : change.members) {
        if (member.record.padding) fail("the diff names the padding member " + member.name);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2) return 0;
  std::size_t sdfLength = input[0] | (static_cast<std::size_t>(input[1]) << 8);
  if (sdfLength > size - 2) sdfLength = size - 2;
  std::vector<unsigned char> image(input + 2, input + 2 + sdfLength);
  const uint8_t* rest = input + 2 + sdfLength;
  std::size_t restSize = size - 2 - sdfLength;
  uint8_t steer[7] = {1, 0, 0, 0, 0, 0, 0};
  std::size_t steerSize = std::min<std::size_t>(restSize, sizeof steer);
  for (std::size_t at = 0; at < steerSize; ++at) steer[at] = rest[at];
  std::vector<unsigned char> data(rest + steerSize, rest + restSize);
  uint64_t count = littleEndian(steer, 4);
  uint64_t seek = littleEndian(steer + 4, 2);
  if (steer[6] & 1) data = widened(data);
  bool showPadding = (steer[6] & 2) != 0;

  SdfFile file;
  if (!parseSdf(image, file).empty()) return 0;
  formatSdfText(file);
  checkDumps(file);
  formatCChecks(file);
  checkPaddingDiff(file);
  SdfDiff same = diffSdf(file, file);
  if (!sdfLayoutsEqual(same)) {
    std::fprintf(stderr, "a file differs from itself:\n%s", formatDiffText(same).c_str());
    std::abort();
  }
  SdfDiff fromEmpty = diffSdf(SdfFile{}, file);
  formatDiffText(fromEmpty);
  formatDiffJson(fromEmpty);
  checkPage(formatLayoutPage(file, "fuzz.sdf"));
  checkPage(formatDiffPage(SdfFile{}, "empty.sdf", file, "fuzz.sdf", formatDiffJson(fromEmpty)));
  for (std::size_t at = 0; at < file.structs.size() && at < 64; ++at) decodeEverywhere(file, at, data, showPadding);
  for (std::size_t at = 0; at < file.structs.size() && at < 4; ++at) {
    decodeRecordsOf(file, at, count, seek, data, showPadding);
  }
  return 0;
}
