/*
 * Reads definition files into SdfFile and writes them out as text or JSON. A file is a header,
 * then each structure record followed by its member records, then the type records and a closing
 * record of zeros. parseRecords takes these in order from a RecordInput, which hides whether the
 * bytes lie in memory or come from a stream, and facts are derived only once all records have
 * passed. Errors travel as texts, empty for success. The formatters build one record each, and
 * textPieces and jsonPieces hand these to a sink, so strings and streams get the same output.
 */
#include "sdf/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>

#include "sdf_format.h"

namespace {

// Checks a text field: a NUL inside the field and nothing but zero bytes after it.
bool readText(const unsigned char* field, std::size_t width, std::string& text) {
  // In a field of 8 bytes, "ab" gives length 2 and bytes 2 to 7 must be zero. A field filled to
  // its last byte is refused, as no NUL ends it.
  const void* nul = std::memchr(field, 0, width);
  if (nul == nullptr) return false;
  std::size_t length = static_cast<const unsigned char*>(nul) - field;
  for (std::size_t index = length; index < width; ++index) {
    if (field[index] != 0) return false;
  }
  text.assign(reinterpret_cast<const char*>(field), length);
  return true;
}

bool allZero(const unsigned char* bytes, std::size_t length) {
  for (std::size_t index = 0; index < length; ++index) {
    if (bytes[index] != 0) return false;
  }
  return true;
}

std::string at(const char* what, std::size_t position) {
  return std::string(what) + " at byte " + std::to_string(position);
}

std::string parseMember(const unsigned char* record, std::size_t position, SdfMember& member) {
  // position serves the messages alone; the bytes are read from record.
  if (!readText(record + memberField::name, kNameField, member.name)) return at("bad member name", position);
  if (!readText(record + memberField::typeName, kTypeNameField, member.typeName)) {
    return at("bad member type name", position);
  }
  if (!allZero(record + memberField::reserved1, 2) || !allZero(record + memberField::reserved2, 18)) {
    return at("non-zero reserved bytes in member record", position);
  }
  // The numbers are taken as they stand: a negative size or offset is not refused here.
  member.size = getInt32(record + memberField::size);
  member.offset = getInt32(record + memberField::offset);
  member.kind = record[memberField::kind];
  member.pointerKind = record[memberField::pointerKind];
  member.pointerDepth = record[memberField::pointerDepth];
  member.present = record[memberField::present];
  return {};
}

std::string parseStruct(const unsigned char* record, std::size_t position, SdfStruct& structure) {
  if (!readText(record + structField::name, kNameField, structure.name)) return at("bad structure name", position);
  if (!readText(record + structField::description, kDescriptionField, structure.description)) {
    return at("bad structure description", position);
  }
  // The four bytes at members must be zero too: the members themselves follow as records of their
  // own, which parseRecords reads.
  if (!allZero(record + structField::reserved1, 2) || !allZero(record + structField::members, 4) ||
      !allZero(record + structField::reserved2, 16)) {
    return at("non-zero reserved bytes in structure record", position);
  }
  structure.size = getInt32(record + structField::size);
  // Not checked here, because only parseRecords knows how many bytes are left for members.
  structure.memberCount = getInt32(record + structField::memberCount);
  structure.marker = record[structField::marker];
  structure.seg16 = record[structField::seg16];
  return {};
}

std::string parseType(const unsigned char* record, std::size_t position, SdfType& type) {
  if (!readText(record + typeField::name, kNameField, type.name)) return at("bad type name", position);
  if (!readText(record + typeField::baseName, kBaseNameField, type.baseName)) {
    return at("bad type base name", position);
  }
  if (!allZero(record + typeField::reserved, 32)) return at("non-zero reserved bytes in type record", position);
  type.size = getInt32(record + typeField::size);
  type.pointerDepth = getInt32(record + typeField::pointerDepth);
  return {};
}

// Checks the header's counts and reserved bytes. Reserved bytes that are not
// zero mean the file is something else than a definition file (a text, say).
std::string checkHeader(const unsigned char* data, int32_t& numStructs, int32_t& numTypes) {
  numStructs = getInt32(data);
  numTypes = getInt32(data + 4);
  // Tested before the counts, so that a text file is reported as no definition file rather than by
  // whatever its first bytes give as counts. Both counts are already set when this refuses.
  if (!allZero(data + 8, kHeaderBytes - 8)) return "not a structure definition file (non-zero reserved bytes in its header)";
  if (numStructs < 0 || numTypes < 0) return "negative count in header";
  return {};
}

// Opens path for reading ("-": standard input); nullptr with errno set when it cannot be opened.
FILE* openInput(const char* path) { return std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb"); }

// Closes what openInput opened; the error of reading it (0 when none).
int closeInput(const char* path, FILE* stream) {
  // Taken before fclose, which may change errno. EIO stands in when errno is 0, so that a failed
  // read cannot come back as success.
  int readError = std::ferror(stream) == 0 ? 0 : errno != 0 ? errno : EIO;
  // Standard input opened as "-" is left open, since openInput did not open it.
  if (stream != stdin || std::strcmp(path, "-") != 0) std::fclose(stream);
  return readError;
}

// The bytes of a stream to its end.
std::vector<unsigned char> readAll(FILE* stream) {
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, stream)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
  return bytes;
}

// A text in double quotes; quotes, backslashes and bytes outside printable ASCII escaped.
std::string quoted(const std::string& text, bool json) {
  std::string out = "\"";
  // Taken as unsigned char, so that bytes from 0x80 up compare as large values and print as two
  // digits, not as a negative number.
  for (unsigned char c : text) {
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      std::snprintf(escape, sizeof escape, json ? "\\u%04x" : "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// ", "cType": "long long"" for one of the listing's reserved spellings, else nothing.
std::string cTypeJson(const std::string& typeName) {
  const char* cType = sdfSpellingCType(typeName);
  return cType != nullptr ? std::string(", \"cType\": \"") + cType + "\"" : std::string();
}

// The derived facts of a member line: " bit B bits N" (and " dropped D") for a
// bit-field, " elements E" for an array.
std::string derivedMemberText(const SdfMember& member) {
  // A fact that does not hold adds nothing, so a plain member gives an empty text.
  std::string out;
  if (member.bitField) out += " bit " + std::to_string(member.bit) + " bits " + std::to_string(member.bits);
  if (member.droppedBits != 0) out += " dropped " + std::to_string(member.droppedBits);
  if (member.elements != 0) out += " elements " + std::to_string(member.elements);
  if (member.padding) out += " padding";
  return out;
}

// The same facts as JSON fields, each with its leading ", ".
std::string derivedMemberJson(const SdfMember& member) {
  std::string out;
  if (member.bitField) out += ", \"bit\": " + std::to_string(member.bit) + ", \"bits\": " + std::to_string(member.bits);
  if (member.droppedBits != 0) out += ", \"dropped\": " + std::to_string(member.droppedBits);
  if (member.elements != 0) out += ", \"elements\": " + std::to_string(member.elements);
  if (member.padding) out += ", \"padding\": true";
  return out;
}

}  // namespace

std::string formatTypeText(const SdfType& type, std::size_t slot) {
  // Only numbers and fixed words go through this buffer; the names are joined as strings, so their
  // length cannot cut a line short.
  char line[512];
  std::snprintf(line, sizeof line, "  %zu ", slot);
  std::string out = line + quoted(type.name, false);
  std::snprintf(line, sizeof line, " size %d base ", type.size);
  out += line + quoted(type.baseName, false);
  std::snprintf(line, sizeof line, " pointerDepth %d\n", type.pointerDepth);
  return out + line;
}

namespace {

// The whole text of the dump handed to sink piece by piece: the counts, a piece
// per structure, the type table a line at a time.
template <typename Sink>
void textPieces(const SdfFile& file, Sink sink) {
  sink("numStructs " + std::to_string(file.numStructs) + "\nnumTypes " + std::to_string(file.numTypes) + "\n");
  for (const SdfStruct& structure : file.structs) sink(formatStructText(structure));
  sink("types\n");
  // Slots count from 1, so index 0 is shown as slot 1.
  for (std::size_t index = 0; index < file.types.size(); ++index) sink(formatTypeText(file.types[index], index + 1));
}

// The JSON of the dump handed to sink piece by piece, a record at a time.
template <typename Sink>
void jsonPieces(const SdfFile& file, Sink sink) {
  sink("{\"numStructs\": " + std::to_string(file.numStructs) + ", \"numTypes\": " + std::to_string(file.numTypes) +
       ", \"structs\": [");
  for (std::size_t index = 0; index < file.structs.size(); ++index) {
    // The comma comes before every record but the first, so no piece needs to know whether another
    // follows. With no records the array is written as [].
    sink((index ? ",\n  " : "\n  ") + formatStructJson(file.structs[index], "  "));
  }
  sink("],\n \"types\": [");
  for (std::size_t index = 0; index < file.types.size(); ++index) {
    sink((index ? ",\n  " : "\n  ") + formatTypeJson(file.types[index], index + 1));
  }
  sink("]}\n");
}

}  // namespace

namespace {

// The bytes of a definition file as the parser reads them: its length, then
// its records in order.
class RecordInput {
 public:
  virtual ~RecordInput() = default;
  virtual std::size_t total() const = 0;
  // The next `length` bytes, which the caller has checked lie inside total;
  // valid until the next call. nullptr when they cannot be read after all.
  virtual const unsigned char* next(std::size_t length) = 0;
};

// A whole file image in memory.
class MemoryInput : public RecordInput {
 public:
  // Keeps a reference, so the vector must outlive the input.
  explicit MemoryInput(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
  std::size_t total() const override { return bytes_.size(); }
  const unsigned char* next(std::size_t length) override {
    // Nothing is checked here: the bounds are the caller's duty, as the base class says.
    const unsigned char* at = bytes_.data() + position_;
    position_ += length;
    return at;
  }

 private:
  const std::vector<unsigned char>& bytes_;
  std::size_t position_ = 0;
};

// A regular file of known length read a chunk at a time, so that its image is
// never held whole beside the records made of it.
class StreamInput : public RecordInput {
 public:
  // The stream stays the caller's to close. A record must fit the buffer of 1 MiB: for a longer
  // one refill runs out of room and next returns nullptr.
  StreamInput(FILE* stream, std::size_t total) : stream_(stream), total_(total), buffer_(std::size_t{1} << 20) {}
  std::size_t total() const override { return total_; }
  const unsigned char* next(std::size_t length) override {
    // refill moves the bytes in the buffer, which is why a pointer from an earlier call no longer
    // holds.
    if (end_ - start_ < length) refill(length);
    if (end_ - start_ < length) return nullptr;
    const unsigned char* at = buffer_.data() + start_;
    start_ += length;
    return at;
  }

 private:
  // Moves what is left to the front and reads on behind it.
  void refill(std::size_t length) {
    // The two ranges may overlap, hence memmove. With 100 bytes left, they move to the front, end_
    // becomes 100 and the next read asks for up to 1,048,476 bytes behind them.
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    while (end_ < length) {
      std::size_t count = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
      // The end of the file or a read error; next sees that too little is there and returns
      // nullptr.
      if (count == 0) return;
      end_ += count;
    }
  }

  FILE* stream_;
  std::size_t total_;
  std::vector<unsigned char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// Reads the records of a file into file, without the derived facts; an empty
// text, else what is wrong.
std::string parseRecords(RecordInput& input, SdfFile& file) {
  // Clears what an earlier read left in file. After an error it holds the records read so far, so
  // callers must go by the returned text.
  file = SdfFile{};
  const std::size_t total = input.total();
  if (total < kHeaderBytes) return "file shorter than its header";
  const unsigned char* data = input.next(kHeaderBytes);
  // The length was enough, yet the bytes did not come: the file shrank or a read failed after it
  // was measured.
  if (data == nullptr) return "file ends inside its header";
  if (std::string error = checkHeader(data, file.numStructs, file.numTypes); !error.empty()) return error;
  std::size_t position = kHeaderBytes;
  // The count is not yet proven, so the reserve is held to what the remaining bytes could contain:
  // a header that claims 2,000,000,000 structures in a file with room for 3 reserves 3.
  file.structs.reserve(std::min<std::size_t>(file.numStructs, (total - position) / kStructEntryBytes));
  for (int32_t index = 0; index < file.numStructs; ++index) {
    // The subtraction cannot wrap, because position moves only over bytes already checked to lie
    // inside total.
    if (total - position < kStructEntryBytes) return at("file ends inside structure record", position);
    SdfStruct structure;
    if (!(data = input.next(kStructEntryBytes))) return at("file ends inside structure record", position);
    if (std::string error = parseStruct(data, position, structure); !error.empty()) return error;
    position += kStructEntryBytes;
    // The sign is tested before the cast, which would turn -1 into a huge count. Dividing the
    // bytes left, instead of multiplying the count, cannot overflow. position is already past the
    // structure record, so the message steps back to its start.
    if (structure.memberCount < 0 ||
        static_cast<std::size_t>(structure.memberCount) > (total - position) / kMemberEntryBytes) {
      return at("member count beyond the end of the file", position - kStructEntryBytes);
    }
    // Done only after the check above, so the size of this allocation is bounded by the file's
    // length.
    structure.members.resize(static_cast<std::size_t>(structure.memberCount));
    for (SdfMember& member : structure.members) {
      if (!(data = input.next(kMemberEntryBytes))) return at("file ends inside member record", position);
      if (std::string error = parseMember(data, position, member); !error.empty()) return error;
      position += kMemberEntryBytes;
    }
    file.structs.push_back(std::move(structure));
  }
  // One record more than numTypes, for the closing one. The cast comes before the addition, so the
  // largest count does not overflow int32_t.
  std::size_t typeBytes = kTypeEntryBytes * (static_cast<std::size_t>(file.numTypes) + 1);
  // The lengths must be equal: bytes left over behind the closing record are refused as well as
  // missing ones.
  if (total - position != typeBytes) {
    return "file length " + std::to_string(total) + " does not match its counts (type table of " +
           std::to_string(file.numTypes) + " types expected at byte " + std::to_string(position) + ")";
  }
  file.types.resize(static_cast<std::size_t>(file.numTypes));
  for (SdfType& type : file.types) {
    if (!(data = input.next(kTypeEntryBytes))) return at("file ends inside type record", position);
    if (std::string error = parseType(data, position, type); !error.empty()) return error;
    position += kTypeEntryBytes;
  }
  // position now stands at the closing record. An empty type table still needs this record.
  if (!(data = input.next(kTypeEntryBytes))) return at("file ends inside type record", position);
  if (!allZero(data, kTypeEntryBytes)) return at("closing type record is not all zero", position);
  return {};
}

// The length of a regular file, or nullopt for anything else (a pipe, a terminal).
std::optional<std::size_t> regularLength(FILE* stream) {
  struct stat info {};
  if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  off_t here = ftello(stream);
  if (here < 0 || info.st_size < here) return std::nullopt;
  // Counts from the current position: standard input redirected from a file of 1000 bytes, 100 of
  // them already read, gives 900.
  return static_cast<std::size_t>(info.st_size - here);
}

// Reads the records of an open file: a regular file a chunk at a time, anything
// else whole first.
std::string readRecords(FILE* stream, SdfFile& file) {
  if (std::optional<std::size_t> length = regularLength(stream)) {
    StreamInput input(stream, *length);
    return parseRecords(input, file);
  }
  // A pipe has no length to check the counts against, so its bytes are gathered first and their
  // number serves as the total.
  std::vector<unsigned char> bytes = readAll(stream);
  MemoryInput input(bytes);
  return parseRecords(input, file);
}

}  // namespace

std::string parseSdf(const std::vector<unsigned char>& bytes, SdfFile& file) {
  MemoryInput input(bytes);
  std::string error = parseRecords(input, file);
  // The facts are derived from whole records only; after an error file is left without them.
  if (error.empty()) deriveLayoutFacts(file);
  return error;
}

std::string readSdf(const char* path, SdfFile& file, SdfFacts facts) {
  FILE* stream = openInput(path);
  if (stream == nullptr) return std::strerror(errno);
  std::string error = readRecords(stream, file);
  // The stream is closed whatever the parser said, and a read error outranks its message: a failed
  // read would otherwise be reported as a file that ends inside a record.
  if (int readError = closeInput(path, stream); readError != 0) return std::strerror(readError);
  if (error.empty()) deriveLayoutFacts(file, facts);
  return error;
}

std::string readSdfCounts(const char* path, int32_t& numStructs, int32_t& numTypes) {
  FILE* stream = openInput(path);
  if (stream == nullptr) return std::strerror(errno);
  unsigned char header[kHeaderBytes];
  // Reads the header alone, so counts that do not match the rest of the file pass here; readSdf
  // finds those.
  std::size_t count = std::fread(header, 1, sizeof header, stream);
  if (int readError = closeInput(path, stream); readError != 0) return std::strerror(readError);
  if (count < kHeaderBytes) return "file shorter than its header";
  return checkHeader(header, numStructs, numTypes);
}

std::string quoteText(const std::string& text, bool json) { return quoted(text, json); }

std::string formatStructText(const SdfStruct& structure) {
  char line[512];
  std::string out = "struct " + quoted(structure.name, false);
  std::snprintf(line, sizeof line, " size %d members %d marker %d seg16 %d", structure.size, structure.memberCount,
                structure.marker, structure.seg16);
  out += line;
  if (structure.isUnion) out += " union";
  if (!structure.description.empty()) out += " description " + quoted(structure.description, false);
  out += "\n";
  for (const SdfMember& member : structure.members) {
    // The cast shows the offset's bits in hexadecimal: 16 prints as 16 (0x10), and -4 as -4
    // (0xfffffffc).
    std::snprintf(line, sizeof line, "  offset %d (0x%x) size %d type ", member.offset,
                  static_cast<unsigned>(member.offset), member.size);
    out += line + quoted(member.typeName, false) + " name " + quoted(member.name, false);
    std::snprintf(line, sizeof line, " kind %d pointerKind %d pointerDepth %d present %d", member.kind,
                  member.pointerKind, member.pointerDepth, member.present);
    out += line + derivedMemberText(member) + "\n";
  }
  return out;
}

std::string formatTypesText(const SdfFile& file) {
  // The same lines as the end of textPieces, so a change to the heading or the slots belongs in
  // both.
  std::string out = "types\n";
  for (std::size_t index = 0; index < file.types.size(); ++index) out += formatTypeText(file.types[index], index + 1);
  return out;
}

std::string formatSdfText(const SdfFile& file) {
  std::string out;
  textPieces(file, [&out](const std::string& piece) { out += piece; });
  return out;
}

void writeSdfText(const SdfFile& file, std::FILE* stream) {
  textPieces(file, [stream](const std::string& piece) { std::fwrite(piece.data(), 1, piece.size(), stream); });
}

std::string formatValueFormJson(const SdfValueForm& form) {
  using Kind = SdfValueForm::Kind;
  // bytes leaves the switch for the return at its end. A record form carries its record number in
  // place of a width.
  switch (form.kind) {
    case Kind::signedInteger:
    case Kind::unsignedInteger:
      // A signed form of 32 bits gives {"kind": "int", "signed": true, "bits": 32}.
      return std::string("{\"kind\": \"") + (form.kind == Kind::signedInteger ? "int" : "uint") +
             "\", \"signed\": " + (form.kind == Kind::signedInteger ? "true" : "false") +
             ", \"bits\": " + std::to_string(form.bits) + "}";
    case Kind::floating:
      return "{\"kind\": \"float\", \"bits\": " + std::to_string(form.bits) + "}";
    case Kind::pointer:
      return "{\"kind\": \"pointer\", \"bits\": " + std::to_string(form.bits) + "}";
    case Kind::record:
      return "{\"kind\": \"record\", \"record\": " + std::to_string(form.record) + "}";
    case Kind::bytes:
      break;
  }
  return "{\"kind\": \"bytes\", \"bits\": " + std::to_string(form.bits) + "}";
}

std::string formatMemberJson(const SdfMember& member) {
  // A bit-field is shown by the name bitFieldName makes of its stored text, and the stored text
  // itself follows as "declarator". Other members have no such field.
  std::string name = member.bitField ? bitFieldName(member.name) : member.name;
  return "{\"name\": " + quoted(name, true) +
         (member.bitField ? ", \"declarator\": " + quoted(member.name, true) : std::string()) +
         ", \"typeName\": " + quoted(member.typeName, true) + cTypeJson(member.typeName) +
         ", \"size\": " + std::to_string(member.size) + ", \"offset\": " + std::to_string(member.offset) +
         ", \"kind\": " + std::to_string(member.kind) + ", \"pointerKind\": " + std::to_string(member.pointerKind) +
         ", \"pointerDepth\": " + std::to_string(member.pointerDepth) +
         ", \"present\": " + std::to_string(member.present) + derivedMemberJson(member) +
         ", \"value\": " + formatValueFormJson(member.form) + "}";
}

// The caller places the opening brace; indent applies to the member lines, which get two blanks
// more. With the two blanks that jsonPieces passes, members start after four.
std::string formatStructJson(const SdfStruct& structure, const char* indent) {
  std::string out = "{\"name\": " + quoted(structure.name, true) + ", \"description\": " +
                    quoted(structure.description, true) + ", \"size\": " + std::to_string(structure.size) +
                    ", \"memberCount\": " + std::to_string(structure.memberCount) +
                    ", \"marker\": " + std::to_string(structure.marker) +
                    ", \"seg16\": " + std::to_string(structure.seg16) +
                    (structure.isUnion ? ", \"union\": true" : "") + ", \"members\": [";
  for (std::size_t m = 0; m < structure.members.size(); ++m) {
    out += m ? ",\n" : "\n";
    out += indent;
    out += "  " + formatMemberJson(structure.members[m]);
  }
  return out + "]}";
}

// slot is the caller's count from 1; the record does not hold it.
std::string formatTypeJson(const SdfType& type, std::size_t slot) {
  return "{\"slot\": " + std::to_string(slot) + ", \"name\": " + quoted(type.name, true) +
         ", \"baseName\": " + quoted(type.baseName, true) + ", \"size\": " + std::to_string(type.size) +
         ", \"pointerDepth\": " + std::to_string(type.pointerDepth) + cTypeJson(type.name) +
         ", \"value\": " + formatValueFormJson(type.form) + "}";
}

std::string formatSdfJson(const SdfFile& file) {
  std::string out;
  jsonPieces(file, [&out](const std::string& piece) { out += piece; });
  return out;
}

void forEachSdfJsonPiece(const SdfFile& file, const std::function<void(const std::string&)>& sink) {
  // A piece lasts only for the call of the sink, so a sink that keeps it must copy it.
  jsonPieces(file, sink);
}

void writeSdfJson(const SdfFile& file, std::FILE* stream) {
  jsonPieces(file, [stream](const std::string& piece) { std::fwrite(piece.data(), 1, piece.size(), stream); });
}

std::string fileDisplayName(const char* path) { return std::strcmp(path, "-") == 0 ? "standard input" : path; }

bool loadSdf(const char* path, SdfFile& file, SdfFacts facts) {
  // On false the message has been printed and file may be partly filled.
  std::string error = readSdf(path, file, facts);
  if (error.empty()) return true;
  std::fprintf(stderr, "sdfdump: %s: %s\n", fileDisplayName(path).c_str(), error.c_str());
  return false;
}

// Written by length and without a line end of its own, so the text has to bring one.
void printText(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
