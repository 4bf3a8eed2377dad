#include "decode/sdf_decode.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sdf/sdf_file.h"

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

// The data to decode: its bytes from offset `base` on.
struct Data {
  std::vector<unsigned char> bytes;
  uint64_t base = 0;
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

// Reads up to limit bytes (all when limit is 0) from stream into bytes.
void readUpTo(FILE* stream, uint64_t limit, std::vector<unsigned char>& bytes) {
  unsigned char chunk[65536];
  while (limit == 0 || bytes.size() < limit) {
    std::size_t want = sizeof chunk;
    if (limit != 0 && limit - bytes.size() < want) want = static_cast<std::size_t>(limit - bytes.size());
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

// Reads the stretch of the data from `start` on, at most `length` bytes (0: to
// the end). start lies past the end: a message and kBadInput. Else 0.
int readData(const SdfDecodeOptions& options, uint64_t seek, uint64_t start, uint64_t length, Data& data) {
  bool standardInput = std::strcmp(options.dataPath, "-") == 0;
  FILE* stream = standardInput ? stdin : std::fopen(options.dataPath, "rb");
  if (stream == nullptr) {
    report(fileDisplayName(options.dataPath) + ": cannot open: " + std::strerror(errno));
    return kBadInput;
  }
  bool seekable = isRegularFile(stream);
  uint64_t passed = passOver(stream, seek, seekable);
  int status = 0;
  if (passed < seek) {
    report(fileDisplayName(options.dataPath) + ": --seek " + std::to_string(seek) + " lies past the end of the data (" +
           std::to_string(passed) + " bytes)");
    status = kBadInput;
  } else {
    data.base = seek + passOver(stream, start - seek, seekable);
    readUpTo(stream, length, data.bytes);
    if (std::ferror(stream)) {
      report(fileDisplayName(options.dataPath) + ": cannot read: " + std::strerror(errno));
      status = kBadInput;
    }
  }
  if (!standardInput) std::fclose(stream);
  return status;
}

// a * b + c, or nullopt when it does not fit in 64 bits.
std::optional<uint64_t> multiplyAdd(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t product = 0;
  uint64_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return std::nullopt;
  return sum;
}

// What the decoding of the records found.
struct Outcome {
  int status = 0;
  uint64_t decoded = 0;
};

// Decodes and prints the records one after the other; stops at the end of the data.
Outcome decodeRecords(const SdfFile& file, std::size_t at, const SdfDecodeOptions& options, const Numbers& numbers,
                      const Data& data) {
  const SdfStruct& record = file.structs[at];
  uint64_t size = static_cast<uint64_t>(record.size > 0 ? record.size : 0);
  SdfDataView view{data.bytes.data(), data.bytes.size(), data.base};
  uint64_t end = data.base + data.bytes.size();
  Outcome outcome;
  for (uint64_t index = 0; numbers.count == 0 || index < numbers.count; ++index) {
    uint64_t offset = data.base + index * size;
    bool whole = offset <= end && size <= end - offset;
    if (numbers.count == 0 && !whole) break;
    if (offset >= end && size > 0) {
      report(fileDisplayName(options.dataPath) + ": the data ends after " + std::to_string(index) + " of " +
             std::to_string(numbers.count) + " records of \"" + record.name + "\"");
      outcome.status = kDataShort;
      break;
    }
    SdfDecodeBudget budget;
    SdfDecodedRecord decoded = decodeRecord(file, at, offset, view, budget);
    if (options.json) {
      printText((index ? ",\n  " : "  ") + formatDecodedJson(decoded));
    } else {
      printText(formatDecodedText(decoded));
    }
    ++outcome.decoded;
    if (budget.reached) {
      report("record at byte " + std::to_string(offset) + ": more than " + std::to_string(budget.limit) +
             " values, the rest left out");
      outcome.status = kDataShort;
      break;
    }
    if (!decoded.complete) {
      report(fileDisplayName(options.dataPath) + ": the data (" + std::to_string(end) + " bytes) ends inside the record of \"" +
             record.name + "\" at byte " + std::to_string(offset) + ": members past its end are marked missing");
      outcome.status = kDataShort;
      break;
    }
    if (size == 0 && numbers.count == 0) break;
  }
  if (numbers.count == 0 && outcome.status == 0 && size > 0 && (end - data.base) % size != 0) {
    report(fileDisplayName(options.dataPath) + ": " + std::to_string((end - data.base) % size) +
           " bytes after the last whole record left undecoded");
  }
  return outcome;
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
  Data data;
  if (int status = readData(options, numbers.seek, *start, *length, data); status != 0) return status;
  if (data.base < *start) {
    report(fileDisplayName(options.dataPath) + ": the data ends after " + std::to_string(data.base) +
           " bytes, inside the " + std::to_string(numbers.skip) + " records that --skip passes over");
    if (options.json) printText("[]\n");
    return kDataShort;
  }
  if (options.json) printText("[\n");
  Outcome outcome = decodeRecords(file, *at, options, numbers, data);
  if (options.json) printText(outcome.decoded ? "\n]\n" : "]\n");
  return outcome.status;
}
