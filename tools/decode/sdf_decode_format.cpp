// Text and JSON pieces of decoded records.
#include "decode/sdf_decode_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "sdf/sdf_file.h"

namespace {

// The bit pattern of an integer within its width: the bit-field's bits or the member's bytes.
uint64_t patternOf(const SdfPlace& place, const SdfLeaf& leaf) {
  int64_t width = place.bitField ? place.bits : 8 * place.size;
  if (width >= 64) return static_cast<uint64_t>(leaf.integer);
  return static_cast<uint64_t>(leaf.integer) & ((uint64_t{1} << width) - 1);
}

// An integer in decimal with its hex beside.
std::string integerText(const SdfPlace& place, const SdfLeaf& leaf) {
  char text[80];
  if (leaf.isSigned) {
    std::snprintf(text, sizeof text, "%lld (0x%llx)", static_cast<long long>(leaf.integer),
                  static_cast<unsigned long long>(patternOf(place, leaf)));
  } else {
    std::snprintf(text, sizeof text, "%llu (0x%llx)", static_cast<unsigned long long>(leaf.integer),
                  static_cast<unsigned long long>(patternOf(place, leaf)));
  }
  return text;
}

// An address in hex, two digits per byte of the pointer.
std::string addressText(const SdfPlace& place, const SdfLeaf& leaf) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%0*llx", static_cast<int>(2 * place.size),
                static_cast<unsigned long long>(leaf.integer));
  return text;
}

// The shortest text that reads back as the same number (a single as a single);
// nan and inf by name.
std::string realText(const SdfLeaf& leaf) {
  if (std::isnan(leaf.real)) return "nan";
  if (std::isinf(leaf.real)) return leaf.real < 0 ? "-inf" : "inf";
  char text[64];
  auto result = leaf.form == SdfLeaf::Form::single
                    ? std::to_chars(text, text + sizeof text, static_cast<float>(leaf.real))
                    : std::to_chars(text, text + sizeof text, leaf.real);
  return std::string(text, result.ptr);
}

// Bytes as hex digits, separated by blanks or not.
std::string hexText(const unsigned char* bytes, std::size_t length, bool spaced) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 3);
  for (std::size_t at = 0; at < length; ++at) {
    if (spaced && at != 0) out += ' ';
    out += digits[bytes[at] >> 4];
    out += digits[bytes[at] & 15];
  }
  return out;
}

std::string stringOf(const SdfLeaf& leaf) { return std::string(reinterpret_cast<const char*>(leaf.bytes), leaf.textLength); }

// How many bytes quoteText makes of a text's characters, without the quotes.
std::size_t quotedLength(const unsigned char* bytes, std::size_t length, bool json) {
  std::size_t total = 0;
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char c = bytes[at];
    total += c == '"' || c == '\\' ? 2 : c < 0x20 || c >= 0x7f ? (json ? 6 : 4) : 1;
  }
  return total;
}

bool isNumber(const SdfLeaf& leaf) { return leaf.form == SdfLeaf::Form::real || leaf.form == SdfLeaf::Form::single; }

}  // namespace

std::string offsetText(uint64_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu (0x%llx)", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(offset));
  return text;
}

std::string quotedValue(std::string_view text, bool json) { return quoteText(std::string(text), json); }

std::string placeText(const SdfPlace& place, int depth) {
  std::string out(2 * static_cast<std::size_t>(depth), ' ');
  out += "offset " + offsetText(place.offset);
  if (place.index >= 0) return out + " [" + std::to_string(place.index) + "] ";
  return out + " name " + quotedValue(place.name, false) + " type " + quotedValue(place.typeName, false) + " ";
}

std::string leafText(const SdfPlace& place, const SdfLeaf& leaf) {
  using Form = SdfLeaf::Form;
  std::string out;
  switch (leaf.form) {
    case Form::integer:
      out = integerText(place, leaf);
      break;
    case Form::real:
    case Form::single:
      out = realText(leaf);
      break;
    case Form::text:
      out = quoteText(stringOf(leaf), false);
      break;
    case Form::pointer:
      out = "pointer " + addressText(place, leaf);
      break;
    case Form::raw:
      out = std::string(leaf.depthLimit ? "nested too deep, " : "") + "raw" +
            (leaf.length == 0 ? "" : " " + hexText(leaf.bytes, leaf.length, true));
      break;
    case Form::missing:
      out = "missing";
      break;
  }
  if (!place.bitField) return out;
  out += " bit " + std::to_string(place.bit) + " bits " + std::to_string(place.bits);
  if (place.droppedBits != 0) out += " dropped " + std::to_string(place.droppedBits);
  return out;
}

std::string memberJsonHead(const SdfPlace& place) {
  return "{\"name\": " + quotedValue(place.name, true) + ", \"type\": " + quotedValue(place.typeName, true) +
         ", \"offset\": " + std::to_string(place.offset) + ", \"size\": " + std::to_string(place.size) + ", \"value\": ";
}

std::string leafJsonValue(const SdfLeaf& leaf, bool element) {
  using Form = SdfLeaf::Form;
  switch (leaf.form) {
    case Form::integer:
      return leaf.isSigned ? std::to_string(leaf.integer) : std::to_string(static_cast<uint64_t>(leaf.integer));
    case Form::real:
    case Form::single:
      return std::isfinite(leaf.real) ? realText(leaf) : "null";
    case Form::text:
      return quoteText(stringOf(leaf), true);
    case Form::pointer:
      return std::to_string(static_cast<uint64_t>(leaf.integer));
    case Form::raw:
      return element ? "\"" + hexText(leaf.bytes, leaf.length, false) + "\"" : "null";
    case Form::missing:
      return "null";
  }
  return "null";
}

std::string leafJsonMarks(const SdfPlace& place, const SdfLeaf& leaf) {
  std::string out;
  if (place.bitField) out += ", \"bit\": " + std::to_string(place.bit) + ", \"bits\": " + std::to_string(place.bits);
  if (place.droppedBits != 0) out += ", \"dropped\": " + std::to_string(place.droppedBits);
  if (leaf.form == SdfLeaf::Form::pointer) out += ", \"pointer\": true";
  if (leaf.form == SdfLeaf::Form::raw || leaf.form == SdfLeaf::Form::text) {
    out += ", \"raw\": \"" + hexText(leaf.bytes, leaf.length, false) + "\"";
  }
  return out;
}

std::string leafJsonTail(const SdfLeaf& leaf) {
  std::string out;
  if (leaf.depthLimit) out += ", \"depthLimit\": true";
  if (leaf.form == SdfLeaf::Form::missing) out += ", \"missing\": true";
  return out;
}

std::size_t leafWideBytes(const SdfLeaf& leaf, bool json) {
  if (isNumber(leaf)) return 0;
  std::size_t hex = leaf.form == SdfLeaf::Form::raw || (json && leaf.form == SdfLeaf::Form::text) ? 2 * leaf.length : 0;
  if (!json && leaf.form == SdfLeaf::Form::raw && leaf.length > 1) hex += leaf.length - 1;
  std::size_t text = leaf.form == SdfLeaf::Form::text ? quotedLength(leaf.bytes, leaf.textLength, json) : 0;
  return hex + text;
}
