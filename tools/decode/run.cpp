#include "decode/decode.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sdf/file.h"

namespace {

constexpr int kBadInput = 2;
constexpr int kDataShort = 1;

void report(const std::string& message) { std::fprintf(stderr, "sdfdump: %s\n", message.c_str()); }

// A count or offset: decimal digits, or hex digits after 0x; nullopt for anything else.
std::optional<uint64_t> parseNumber(const char* text) {
  std::string_view digits(text);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The numbers of the options, their defaults where they are not given.
struct Numbers {
  uint64_t seek = 0;
  uint64_t skip = 0;
  uint64_t count = 1;
};

// Reads one option's number into value; false, with a message, when it is malformed.
bool readNumber(const char* option, const char* text, uint64_t& value) {
  if (text == nullptr) return true;
  std::optional<uint64_t> number = parseNumber(text);
  if (!number) {
    report(std::string(option) + ": not a number of 0 or more (decimal, or hex after 0x): \"" + text + "\"");
    return false;
  }
  value = *number;
  return true;
}

bool readNumbers(const SdfDecodeOptions& options, Numbers& numbers) {
  return readNumber("--seek", options.seek, numbers.seek) && readNumber("--skip", options.skip, numbers.skip) &&
         readNumber("--count", options.count, numbers.count);
}

// The index of the record that NAME denotes: the first record of that name,
// else the record its type's base names resolve to; nullopt, with a message, when none.
std::optional<std::size_t> recordToDecode(const SdfFile& file, const SdfDecodeOptions& options) {
  std::string name = options.name;
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    if (file.structs[at].name == name) return at;
  }
  SdfResolvedType type = resolveType(file, name, 0);
  if (type.kind == SdfResolvedType::Kind::record) return type.record;
  bool known = isBuiltinTypeName(name);
  for (const SdfType& entry : file.types) known = known || entry.name == name;
  report(fileDisplayName(options.sdfPath) + ": " +
         (known ? "type \"" + name + "\" does not resolve to a structure" : "no structure or type named \"" + name + "\""));
  return std::nullopt;
}

// The data being decoded: its stream, the offset of its next byte, and the
// bytes of the record being decoded.
struct DataStream {
  FILE* stream = nullptr;
  bool standardInput = false;
  bool regular = false;  // a regular file, whose reads do not wait
  uint64_t position = 0;
  std::vector<unsigned char> record;
};

// Passes over count bytes of stream: a seek where the stream allows it, else
// reads them. Returns how many bytes lay there.
uint64_t passOver(FILE* stream, uint64_t count, bool seekable) {
  if (seekable) {
    off_t here = ftello(stream);
    struct stat info {};
    if (here >= 0 && fstat(fileno(stream), &info) == 0) {
      uint64_t left = static_cast<uint64_t>(info.st_size) > static_cast<uint64_t>(here)
                          ? static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(here)
                          : 0;
      uint64_t step = count < left ? count : left;
      if (fseeko(stream, static_cast<off_t>(here + static_cast<off_t>(step)), SEEK_SET) == 0) return step;
    }
  }
  unsigned char chunk[65536];
  uint64_t passed = 0;
  while (passed < count) {
    std::size_t want = count - passed < sizeof chunk ? static_cast<std::size_t>(count - passed) : sizeof chunk;
    std::size_t got = std::fread(chunk, 1, want, stream);
    passed += got;
    if (got < want) break;
  }
  return passed;
}

// Reads up to limit bytes from stream into bytes.
void readUpTo(FILE* stream, uint64_t limit, std::vector<unsigned char>& bytes) {
  unsigned char chunk[65536];
  while (bytes.size() < limit) {
    std::size_t want = limit - bytes.size() < sizeof chunk ? static_cast<std::size_t>(limit - bytes.size()) : sizeof chunk;
    std::size_t got = std::fread(chunk, 1, want, stream);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < want) break;
  }
}

// True for a regular file, where seeking and the size can be relied on.
bool isRegularFile(FILE* stream) {
  struct stat info {};
  return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

// Opens DATA and passes over `seek` bytes, then on up to `start` as far as the
// data reaches. A DATA that cannot be opened, or a seek past its end: a message
// and kBadInput. Else 0.
int openData(const SdfDecodeOptions& options, uint64_t seek, uint64_t start, DataStream& data) {
  data.standardInput = std::strcmp(options.dataPath, "-") == 0;
  data.stream = data.standardInput ? stdin : std::fopen(options.dataPath, "rb");
  if (data.stream == nullptr) {
    report(fileDisplayName(options.dataPath) + ": cannot open: " + std::strerror(errno));
    return kBadInput;
  }
  data.regular = isRegularFile(data.stream);
  uint64_t passed = passOver(data.stream, seek, data.regular);
  if (passed < seek) {
    report(fileDisplayName(options.dataPath) + ": --seek " + std::to_string(seek) + " lies past the end of the data (" +
           std::to_string(passed) + " bytes)");
    return kBadInput;
  }
  data.position = seek + passOver(data.stream, start - seek, data.regular);
  return 0;
}

// The next `size` bytes of the data, fewer where it ends, kept until the next
// call. Before a read that may wait (a pipe, a terminal) the records decoded so
// far are pushed out.
SdfDataView nextRecord(DataStream& data, uint64_t size) {
  if (!data.regular) std::fflush(stdout);
  data.record.clear();
  readUpTo(data.stream, size, data.record);
  SdfDataView view{data.record.data(), data.record.size(), data.position};
  data.position += data.record.size();
  return view;
}

// Closes the data; a message and kBadInput when reading it failed, else status.
int closeData(const SdfDecodeOptions& options, DataStream& data, int status) {
  if (data.stream == nullptr) return status;
  if (std::ferror(data.stream)) {
    report(fileDisplayName(options.dataPath) + ": cannot read: " + std::strerror(errno));
    status = kBadInput;
  }
  if (!data.standardInput) std::fclose(data.stream);
  return status;
}

// a * b + c, or nullopt when it does not fit in 64 bits.
std::optional<uint64_t> multiplyAdd(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t product = 0;
  uint64_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}


}  // namespace

int runDecode(const SdfDecodeOptions& options) {
  Numbers numbers;
  if (!readNumbers(options, numbers)) return kBadInput;
  SdfFile file;
  if (!loadSdf(options.sdfPath, file)) return kBadInput;
  std::optional<std::size_t> at = recordToDecode(file, options);
  if (!at) return kBadInput;
  int32_t size = file.structs[*at].size;
  if (size <= 0 && numbers.count == 0) {
    report("\"" + file.structs[*at].name + "\" has size " + std::to_string(size) +
           ": --count 0 cannot count its records in the data");
    return kBadInput;
  }
  uint64_t stride = static_cast<uint64_t>(size > 0 ? size : 0);
  std::optional<uint64_t> start = multiplyAdd(numbers.skip, stride, numbers.seek);
  std::optional<uint64_t> length = multiplyAdd(numbers.count, stride, 0);
  if (!start || !length || !multiplyAdd(numbers.count, stride, *start)) {
    report("--seek, --skip and --count reach past 64-bit offsets");
    return kBadInput;
  }
  DataStream data;
  if (int status = openData(options, numbers.seek, *start, data); status != 0) return closeData(options, data, status);
  if (data.position < *start) {
    report(fileDisplayName(options.dataPath) + ": the data ends after " + std::to_string(data.position) +
           " bytes, inside the " + std::to_string(numbers.skip) + " records that --skip passes over");
    if (options.json) printText("[]\n");
    return closeData(options, data, kDataShort);
  }
  if (options.json) printText("[\n");
  SdfDecodeRequest request;
  request.record = *at;
  request.count = numbers.count;
  request.json = options.json;
  request.showPadding = options.showPadding;
  SdfDecodeOutput out;
  out.stream = stdout;
  SdfDecodeOutcome outcome = decodeRecords(
      file, request, [&data](uint64_t wanted) { return nextRecord(data, wanted); }, fileDisplayName(options.dataPath), out,
      report);
  if (options.json) printText(outcome.decoded ? "\n]\n" : "]\n");
  return closeData(options, data, outcome.status);
}
