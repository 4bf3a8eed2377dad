// The pieces of text and JSON that the decoder writes: the place of a value,
// a value that holds no other, and the marks after it. Each piece is appended
// to the output text as it is made, so that a value costs no string of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where a value lies and what it is called: a member, or an array's element.
// The heads hold the member's name and type, quoted once for its record.
struct SdfPlace {
  std::string_view textHead;  // a member's `name "N" type "T" ` (text); empty for an element
  std::string_view jsonHead;  // a member's `{"name": "N", "type": "T", "offset": ` (JSON)
  int64_t index = -1;         // an array element's index, else -1
  uint64_t offset = 0;        // from the start of the data
  int64_t size = 0;
  bool bitField = false;
  int64_t bit = 0;
  int64_t bits = 0;
  int64_t droppedBits = 0;
};

// A value that holds no other, as read from the data.
struct SdfLeaf {
  enum class Form { integer, real, single, text, bytes, pointer, raw, missing };
  Form form = Form::raw;
  bool isSigned = false;
  int64_t integer = 0;  // an integer's value (signed or not), a pointer's address
  double real = 0;      // a double's value, or a single's widened
  const unsigned char* bytes = nullptr;  // raw bytes, or a string's or byte array's bytes, as far as the data holds them
  std::size_t length = 0;
  std::size_t textLength = 0;  // a string's characters before its first NUL
  bool depthLimit = false;     // a record nested too deep, shown as raw bytes
};

// A member's text head and the start of its JSON head, as SdfPlace holds them.
std::string memberTextHead(std::string_view name, std::string_view typeName);
std::string memberJsonHead(std::string_view name, std::string_view typeName);

// "N (0xN)" for an offset.
std::string offsetText(uint64_t offset);
void appendOffset(std::string& out, uint64_t offset);

// The start of a text line: indent, offset, then " [I] " or " name "N" type "T" ".
void appendPlaceText(std::string& out, const SdfPlace& place, int depth);

// The rest of a leaf's text line after its place, without the line end.
void appendLeafText(std::string& out, const SdfPlace& place, const SdfLeaf& leaf);

// The opening of a JSON member object: its name, type, offset and size; then
// the same up to and with "value": .
void appendMemberJsonPlace(std::string& out, const SdfPlace& place);
void appendMemberJsonHead(std::string& out, const SdfPlace& place);

// A leaf's JSON value; an array element's raw bytes are the hex text itself.
void appendLeafJsonValue(std::string& out, const SdfLeaf& leaf, bool element);

// The JSON marks of a leaf member before its parts: bit-field position, pointer, raw bytes.
void appendLeafJsonMarks(std::string& out, const SdfPlace& place, const SdfLeaf& leaf);

// The JSON marks after the parts: nested too deep, missing.
void appendLeafJsonTail(std::string& out, const SdfLeaf& leaf);

// Bytes as hex digits, separated by blanks or not.
void appendHex(std::string& out, const unsigned char* bytes, std::size_t length, bool spaced);

// The bytes that a leaf's raw bytes, string or byte array take in its text or
// JSON, so that a wide one can be refused before its text is built.
std::size_t leafWideBytes(const SdfLeaf& leaf, bool json);

// A text quoted for a text line or for JSON.
std::string quotedValue(std::string_view text, bool json);
