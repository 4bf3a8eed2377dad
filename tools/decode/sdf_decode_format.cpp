// Text and JSON of decoded records.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "decode/sdf_decode.h"

namespace {

// "N (0xN)" for an offset.
std::string offsetText(uint64_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu (0x%llx)", static_cast<unsigned long long>(offset),
                static_cast<unsigned long long>(offset));
  return text;
}

// The bit pattern of an integer within its width: the bit-field's bits or the member's bytes.
uint64_t patternOf(const SdfDecoded& node) {
  int64_t width = node.bitField ? node.bits : 8 * node.size;
  if (width >= 64) return static_cast<uint64_t>(node.integer);
  return static_cast<uint64_t>(node.integer) & ((uint64_t{1} << width) - 1);
}

// An integer in decimal with its hex beside.
std::string integerText(const SdfDecoded& node) {
  char text[80];
  if (node.isSigned) {
    std::snprintf(text, sizeof text, "%lld (0x%llx)", static_cast<long long>(node.integer),
                  static_cast<unsigned long long>(patternOf(node)));
  } else {
    std::snprintf(text, sizeof text, "%llu (0x%llx)", static_cast<unsigned long long>(node.integer),
                  static_cast<unsigned long long>(patternOf(node)));
  }
  return text;
}

// An address in hex, two digits per byte of the pointer.
std::string addressText(const SdfDecoded& node) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%0*llx", static_cast<int>(2 * node.size),
                static_cast<unsigned long long>(node.integer));
  return text;
}

// The shortest text that reads back as the same double; nan and inf by name.
std::string realText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Bytes as hex digits, separated by blanks or not.
std::string hexText(const std::vector<unsigned char>& bytes, bool spaced) {
  std::string out;
  char digits[4];
  for (unsigned char byte : bytes) {
    if (spaced && !out.empty()) out += ' ';
    std::snprintf(digits, sizeof digits, "%02x", byte);
    out += digits;
  }
  return out;
}

// " bit B bits N" and " dropped D" of a bit-field.
std::string bitsText(const SdfDecoded& node) {
  if (!node.bitField) return {};
  std::string out = " bit " + std::to_string(node.bit) + " bits " + std::to_string(node.bits);
  if (node.droppedBits != 0) out += " dropped " + std::to_string(node.droppedBits);
  return out;
}

// The value part of a text line.
std::string valueText(const SdfDecoded& node) {
  using Form = SdfDecoded::Form;
  switch (node.form) {
    case Form::integer:
      return integerText(node);
    case Form::real:
      return realText(node.real);
    case Form::text:
      return quoteText(node.text, false);
    case Form::pointer:
      return "pointer " + addressText(node);
    case Form::raw:
      return std::string(node.depthLimit ? "nested too deep, " : "") + "raw" +
             (node.raw.empty() ? "" : " " + hexText(node.raw, true));
    case Form::record:
      return std::string(node.isUnion ? "union " : "struct ") + quoteText(node.recordName, false);
    case Form::array:
      return "elements " + std::to_string(node.children.size());
    case Form::missing:
      return "missing";
  }
  return {};
}

// The line of a node and the lines of what it holds, indented by depth.
void appendText(const SdfDecoded& node, int depth, std::string& out) {
  out.append(2 * static_cast<std::size_t>(depth), ' ');
  out += "offset " + offsetText(node.offset);
  if (node.index >= 0) {
    out += " [" + std::to_string(node.index) + "] ";
  } else {
    out += " name " + quoteText(node.name, false) + " type " + quoteText(node.typeName, false) + " ";
  }
  out += valueText(node) + bitsText(node) + "\n";
  for (const SdfDecoded& child : node.children) appendText(child, depth + 1, out);
}

std::string membersJson(const std::vector<SdfDecoded>& members, int depth);

// The "value" of a node: a number, a string, an array, an object, or null.
std::string valueJson(const SdfDecoded& node, int depth) {
  using Form = SdfDecoded::Form;
  switch (node.form) {
    case Form::integer:
      return node.isSigned ? std::to_string(node.integer) : std::to_string(static_cast<uint64_t>(node.integer));
    case Form::real:
      return std::isfinite(node.real) ? realText(node.real) : "null";
    case Form::text:
      return quoteText(node.text, true);
    case Form::pointer:
      return std::to_string(static_cast<uint64_t>(node.integer));
    case Form::record:
      return "{\"struct\": " + quoteText(node.recordName, true) + (node.isUnion ? ", \"union\": true" : "") +
             ", \"members\": " + membersJson(node.children, depth + 1) + "}";
    case Form::array: {
      std::string out = "[";
      for (std::size_t at = 0; at < node.children.size(); ++at) {
        out += at ? ", " : "";
        const SdfDecoded& element = node.children[at];
        // An element has no field of its own for raw bytes: its value is their hex.
        out += element.form == Form::raw ? "\"" + hexText(element.raw, false) + "\"" : valueJson(element, depth);
      }
      return out + "]";
    }
    case Form::raw:
    case Form::missing:
      return "null";
  }
  return "null";
}

// The marks after the value: bit-field position and the declarators it joins,
// pointer, raw bytes, missing.
std::string marksJson(const SdfDecoded& node, int depth) {
  std::string out;
  if (node.bitField) out += ", \"bit\": " + std::to_string(node.bit) + ", \"bits\": " + std::to_string(node.bits);
  if (node.droppedBits != 0) out += ", \"dropped\": " + std::to_string(node.droppedBits);
  bool pointer = node.form == SdfDecoded::Form::pointer ||
                 (node.form == SdfDecoded::Form::array && !node.children.empty() &&
                  node.children[0].form == SdfDecoded::Form::pointer);
  if (pointer) out += ", \"pointer\": true";
  if (node.form == SdfDecoded::Form::raw || node.form == SdfDecoded::Form::text) {
    out += ", \"raw\": \"" + hexText(node.raw, false) + "\"";
  }
  if (node.bitField && !node.children.empty()) out += ", \"parts\": " + membersJson(node.children, depth);
  if (node.depthLimit) out += ", \"depthLimit\": true";
  if (node.form == SdfDecoded::Form::missing) out += ", \"missing\": true";
  return out;
}

std::string memberJson(const SdfDecoded& node, int depth) {
  return "{\"name\": " + quoteText(node.name, true) + ", \"type\": " + quoteText(node.typeName, true) +
         ", \"offset\": " + std::to_string(node.offset) + ", \"size\": " + std::to_string(node.size) +
         ", \"value\": " + valueJson(node, depth) + marksJson(node, depth + 1) + "}";
}

// A list of members, one a line, indented by depth.
std::string membersJson(const std::vector<SdfDecoded>& members, int depth) {
  std::string indent(2 * static_cast<std::size_t>(depth) + 2, ' ');
  std::string out = "[";
  for (std::size_t at = 0; at < members.size(); ++at) {
    out += at ? ",\n" : "\n";
    out += indent + memberJson(members[at], depth);
  }
  return out + "]";
}

}  // namespace

std::string formatDecodedText(const SdfDecodedRecord& record) {
  std::string out = std::string(record.isUnion ? "union " : "struct ") + quoteText(record.name, false) + " offset " +
                    offsetText(record.offset) + " size " + std::to_string(record.size) + "\n";
  for (const SdfDecoded& member : record.members) appendText(member, 1, out);
  return out;
}

std::string formatDecodedJson(const SdfDecodedRecord& record) {
  return "{\"struct\": " + quoteText(record.name, true) + ", \"offset\": " + std::to_string(record.offset) +
         ", \"size\": " + std::to_string(record.size) + (record.isUnion ? ", \"union\": true" : "") +
         ", \"members\": " + membersJson(record.members, 1) + "}";
}
