// Text and JSON pieces of decoded records.
#include "decode/format.h"

#include <charconv>
#include <cmath>

#include "sdf/file.h"

namespace {

// Turns one decoded value into text or JSON by appending to the caller's string, so pieces come
// out in the order of the calls. A text line is appendPlaceText and then appendLeafText. A JSON
// member is appendMemberJsonHead, appendLeafJsonValue, appendLeafJsonMarks and appendLeafJsonTail,
// none of which writes the closing brace. The heads in SdfPlace are built beforehand by
// memberTextHead and memberJsonHead. leafWideBytes predicts the size of the variable-length forms,
// so it has to change along with the functions that write them.
constexpr char kHexDigits[] = "0123456789abcdef";

// Appends a number in decimal.
template <typename Number>
void appendDecimal(std::string& out, Number value) {
  // The longest 64-bit decimal takes 20 characters, sign included, so to_chars cannot run out of
  // room and its error code is not checked.
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Appends a number in hex digits, at least `digits` of them.
void appendHexNumber(std::string& out, uint64_t value, int digits = 1) {
  // Exactly the 16 digits of a full 64-bit value; to_chars writes no terminator.
  char text[16];
  char* end = std::to_chars(text, text + sizeof text, value, 16).ptr;
  // Leading zeros go straight to the output, before the digits: 0x1f with digits 8 gives 0000001f.
  for (int count = static_cast<int>(end - text); count < digits; ++count) out += '0';
  out.append(text, end);
}

// The bit pattern of an integer within its width: the bit-field's bits or the member's bytes.
uint64_t patternOf(const SdfPlace& place, const SdfLeaf& leaf) {
  int64_t width = place.bitField ? place.bits : 8 * place.size;
  // Shifting a 64-bit one by 64 is undefined, so a full-width value returns before the mask is
  // built.
  if (width >= 64) return static_cast<uint64_t>(leaf.integer);
  // Clears the sign extension above the width: -3 in a 4-bit field has all high bits set, and the
  // mask 0xf leaves 0xd.
  return static_cast<uint64_t>(leaf.integer) & ((uint64_t{1} << width) - 1);
}

// An integer in decimal with its hex beside: "-3 (0xd)".
void appendInteger(std::string& out, const SdfPlace& place, const SdfLeaf& leaf) {
  if (leaf.isSigned) {
    appendDecimal(out, leaf.integer);
  } else {
    appendDecimal(out, static_cast<uint64_t>(leaf.integer));
  }
  out += " (0x";
  appendHexNumber(out, patternOf(place, leaf));
  out += ')';
}

// The shortest text that reads back as the same number (a single as a single);
// nan and inf by name.
void appendReal(std::string& out, const SdfLeaf& leaf) {
  // NaN and infinity are spelled out here so that the wording does not depend on the library's
  // to_chars.
  if (std::isnan(leaf.real)) {
    out += "nan";
  } else if (std::isinf(leaf.real)) {
    out += leaf.real < 0 ? "-inf" : "inf";
  } else {
    char text[64];
    // A single was widened to double when read. Narrowing it again gives its own shortest digits:
    // 0.1 stays 0.1, where the widened value would print as 0.10000000149011612.
    auto result = leaf.form == SdfLeaf::Form::single
                      ? std::to_chars(text, text + sizeof text, static_cast<float>(leaf.real))
                      : std::to_chars(text, text + sizeof text, leaf.real);
    out.append(text, result.ptr);
  }
}

// Characters in double quotes, as quoteText writes them.
void appendQuoted(std::string& out, const unsigned char* bytes, std::size_t length, bool json) {
  out += '"';
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char c = bytes[at];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      out += json ? "\\u00" : "\\x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// How many bytes appendQuoted makes of a text's characters, without the quotes.
std::size_t quotedLength(const unsigned char* bytes, std::size_t length, bool json) {
  std::size_t total = 0;
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char c = bytes[at];
    // Mirrors the branches of appendQuoted: 2 for an escaped quote or backslash, 6 or 4 for a hex
    // escape, 1 for a plain character.
    total += c == '"' || c == '\\' ? 2 : c < 0x20 || c >= 0x7f ? (json ? 6 : 4) : 1;
  }
  return total;
}

// A byte array as a JSON array of numbers.
void appendByteList(std::string& out, const unsigned char* bytes, std::size_t length) {
  out += '[';
  for (std::size_t at = 0; at < length; ++at) {
    if (at != 0) out += ", ";
    appendDecimal(out, static_cast<unsigned>(bytes[at]));
  }
  out += ']';
}

bool isNumber(const SdfLeaf& leaf) { return leaf.form == SdfLeaf::Form::real || leaf.form == SdfLeaf::Form::single; }

}  // namespace

std::string memberTextHead(std::string_view name, std::string_view typeName) {
  return "name " + quotedValue(name, false) + " type " + quotedValue(typeName, false) + " ";
}

std::string memberJsonHead(std::string_view name, std::string_view typeName) {
  return "{\"name\": " + quotedValue(name, true) + ", \"type\": " + quotedValue(typeName, true) + ", \"offset\": ";
}

std::string offsetText(uint64_t offset) {
  std::string out;
  appendOffset(out, offset);
  return out;
}

void appendOffset(std::string& out, uint64_t offset) {
  appendDecimal(out, offset);
  out += " (0x";
  appendHexNumber(out, offset);
  out += ')';
}

std::string quotedValue(std::string_view text, bool json) { return quoteText(std::string(text), json); }

void appendHex(std::string& out, const unsigned char* bytes, std::size_t length, bool spaced) {
  // With no bytes, the spaced size 3 * length - 1 would wrap around to a huge number.
  if (length == 0) return;
  std::size_t start = out.size();
  // Grows the string once and fills it in place. Four bytes take 11 characters spaced, 8 digits
  // and 3 blanks, or 8 unspaced.
  out.resize(start + (spaced ? 3 * length - 1 : 2 * length));
  char* digits = out.data() + start;
  for (std::size_t at = 0; at < length; ++at) {
    if (spaced && at != 0) *digits++ = ' ';
    *digits++ = kHexDigits[bytes[at] >> 4];
    *digits++ = kHexDigits[bytes[at] & 15];
  }
}

void appendPlaceText(std::string& out, const SdfPlace& place, int depth) {
  out.append(2 * static_cast<std::size_t>(depth), ' ');
  out += "offset ";
  appendOffset(out, place.offset);
  // An element has no name or type of its own, so its index stands in for the head. Both branches
  // end in a blank, ready for the value.
  if (place.index >= 0) {
    out += " [";
    appendDecimal(out, place.index);
    out += "] ";
    return;
  }
  out += ' ';
  out += place.textHead;
}

void appendLeafText(std::string& out, const SdfPlace& place, const SdfLeaf& leaf) {
  using Form = SdfLeaf::Form;
  switch (leaf.form) {
    case Form::integer:
      appendInteger(out, place, leaf);
      break;
    case Form::real:
    case Form::single:
      appendReal(out, leaf);
      break;
    case Form::text:
      appendQuoted(out, leaf.bytes, leaf.textLength, false);
      break;
    case Form::bytes:
      out += "bytes ";
      appendHex(out, leaf.bytes, leaf.length, true);
      break;
    case Form::pointer:
      out += "pointer 0x";
      // Padded to the pointer's full width: address 0x10 in a 4-byte pointer prints as 0x00000010.
      appendHexNumber(out, static_cast<uint64_t>(leaf.integer), static_cast<int>(2 * place.size));
      break;
    case Form::raw:
      if (leaf.depthLimit) out += "nested too deep, ";
      out += "raw";
      // Raw data may be empty, and then the line must not end in a stray blank.
      if (leaf.length != 0) out += ' ';
      appendHex(out, leaf.bytes, leaf.length, true);
      break;
    case Form::missing:
      out += "missing";
      break;
  }
  // The bit position follows whatever form the value took, even raw or missing.
  if (!place.bitField) return;
  out += " bit ";
  appendDecimal(out, place.bit);
  out += " bits ";
  appendDecimal(out, place.bits);
  if (place.droppedBits != 0) {
    out += " dropped ";
    appendDecimal(out, place.droppedBits);
  }
}

void appendMemberJsonPlace(std::string& out, const SdfPlace& place) {
  out += place.jsonHead;
  appendDecimal(out, place.offset);
  out += ", \"size\": ";
  appendDecimal(out, place.size);
}

void appendMemberJsonHead(std::string& out, const SdfPlace& place) {
  appendMemberJsonPlace(out, place);
  out += ", \"value\": ";
}

void appendLeafJsonValue(std::string& out, const SdfLeaf& leaf, bool element) {
  using Form = SdfLeaf::Form;
  switch (leaf.form) {
    case Form::integer:
      if (leaf.isSigned) {
        appendDecimal(out, leaf.integer);
      } else {
        appendDecimal(out, static_cast<uint64_t>(leaf.integer));
      }
      return;
    case Form::real:
    case Form::single:
      // JSON has no spelling for NaN or infinity, so both become null.
      if (std::isfinite(leaf.real)) {
        appendReal(out, leaf);
      } else {
        out += "null";
      }
      return;
    case Form::text:
      appendQuoted(out, leaf.bytes, leaf.textLength, true);
      return;
    case Form::bytes:
      appendByteList(out, leaf.bytes, leaf.length);
      return;
    case Form::pointer:
      appendDecimal(out, static_cast<uint64_t>(leaf.integer));
      return;
    case Form::raw:
      // A member's raw bytes go into the "raw" mark that appendLeafJsonMarks writes, so its value
      // is null. An element is a bare value without marks, so the hex string has to be the value
      // itself.
      if (!element) {
        out += "null";
        return;
      }
      out += '"';
      appendHex(out, leaf.bytes, leaf.length, false);
      out += '"';
      return;
    case Form::missing:
      out += "null";
      return;
  }
}

void appendLeafJsonMarks(std::string& out, const SdfPlace& place, const SdfLeaf& leaf) {
  if (place.bitField) {
    out += ", \"bit\": ";
    appendDecimal(out, place.bit);
    out += ", \"bits\": ";
    appendDecimal(out, place.bits);
  }
  if (place.droppedBits != 0) {
    out += ", \"dropped\": ";
    appendDecimal(out, place.droppedBits);
  }
  if (leaf.form == SdfLeaf::Form::pointer) out += ", \"pointer\": true";
  if (leaf.form == SdfLeaf::Form::bytes) out += ", \"bytes\": true";
  // For a string this holds all its bytes, including those from the first NUL on, which the quoted
  // value leaves out.
  if (leaf.form == SdfLeaf::Form::raw || leaf.form == SdfLeaf::Form::text || leaf.form == SdfLeaf::Form::bytes) {
    out += ", \"raw\": \"";
    appendHex(out, leaf.bytes, leaf.length, false);
    out += '"';
  }
}

void appendLeafJsonTail(std::string& out, const SdfLeaf& leaf) {
  if (leaf.depthLimit) out += ", \"depthLimit\": true";
  if (leaf.form == SdfLeaf::Form::missing) out += ", \"missing\": true";
}

std::size_t leafWideBytes(const SdfLeaf& leaf, bool json) {
  using Form = SdfLeaf::Form;
  if (isNumber(leaf)) return 0;
  // A JSON string counts twice, as hex in its "raw" mark here and as quoted characters below.
  // Integers and pointers match no case and yield 0, since their length is bounded.
  bool hexBytes = leaf.form == Form::raw || leaf.form == Form::bytes || (json && leaf.form == Form::text);
  std::size_t hex = hexBytes ? 2 * leaf.length : 0;
  // The blanks between spaced hex pairs: 4 raw bytes in text come to 8 + 3 = 11.
  if (!json && (leaf.form == Form::raw || leaf.form == Form::bytes) && leaf.length > 1) hex += leaf.length - 1;
  // An upper bound, since small numbers take fewer digits and the last has no separator: 4 bytes
  // count as 8 + 20 = 28.
  if (json && leaf.form == Form::bytes) hex += 5 * leaf.length;  // the list of numbers: "255, " a byte
  std::size_t text = leaf.form == Form::text ? quotedLength(leaf.bytes, leaf.textLength, json) : 0;
  return hex + text;
}
