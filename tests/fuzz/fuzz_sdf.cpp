// libFuzzer harness of the definition file reader and everything that works on
// what it reads: the text and JSON dumps, the C checks, the layout diff, the
// layout pages and the decoder. An input is a 2-byte little-endian length N, N
// bytes of a definition file, then the data to decode. A file the reader
// accepts is dumped, diffed against itself (which must find no difference) and
// against an empty file, drawn as a page and as a diff page (whose elements no
// text of the file may end), and every structure record is decoded over the
// data from a few starting points.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cchecks/sdf_c_checks.h"
#include "decode/sdf_decode.h"
#include "diff/sdf_diff.h"
#include "page/sdf_html.h"
#include "sdf/sdf_file.h"

namespace {

// Far fewer values per record than sdfdump allows, so that an input whose
// records hold each other many times over stays fast under the sanitizers.
constexpr std::size_t kValueLimit = 2000;

// Decodes record `at` over the data at a few offsets and formats what it found.
void decodeEverywhere(const SdfFile& file, std::size_t at, const std::vector<unsigned char>& data) {
  SdfDataView view{data.data(), data.size(), 0};
  const uint64_t offsets[] = {0, 1, data.size() / 2, data.size(), uint64_t{1} << 40};
  for (uint64_t offset : offsets) {
    SdfDecodeBudget budget;
    budget.limit = kValueLimit;
    SdfDecodedRecord record = decodeRecord(file, at, offset, view, budget);
    formatDecodedText(record);
    formatDecodedJson(record);
  }
  // A view whose bytes begin later in the data, as after a seek.
  SdfDataView later{data.data() + data.size() / 3, data.size() - data.size() / 3, data.size() / 3};
  SdfDecodeBudget budget;
  budget.limit = kValueLimit;
  formatDecodedText(decodeRecord(file, at, 0, later, budget));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2) return 0;
  std::size_t sdfLength = input[0] | (static_cast<std::size_t>(input[1]) << 8);
  if (sdfLength > size - 2) sdfLength = size - 2;
  std::vector<unsigned char> image(input + 2, input + 2 + sdfLength);
  std::vector<unsigned char> data(input + 2 + sdfLength, input + size);

  SdfFile file;
  if (!parseSdf(image, file).empty()) return 0;
  formatSdfText(file);
  formatSdfJson(file);
  formatCChecks(file);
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
  for (std::size_t at = 0; at < file.structs.size() && at < 64; ++at) decodeEverywhere(file, at, data);
  return 0;
}
