// The pieces of text and JSON that the decoder writes: the place of a value,
// a value that holds no other, and the marks after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where a value lies and what it is called: a member, or an array's element.
struct SdfPlace {
  std::string_view name;      // as in the file, a bit-field without its widths
  std::string_view typeName;  // the member's type name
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
  enum class Form { integer, real, single, text, pointer, raw, missing };
  Form form = Form::raw;
  bool isSigned = false;
  int64_t integer = 0;  // an integer's value (signed or not), a pointer's address
  double real = 0;      // a double's value, or a single's widened
  const unsigned char* bytes = nullptr;  // raw bytes, or a string's bytes, as far as the data holds them
  std::size_t length = 0;
  std::size_t textLength = 0;  // a string's characters before its first NUL
  bool depthLimit = false;     // a record nested too deep, shown as raw bytes
};

// "N (0xN)" for an offset.
std::string offsetText(uint64_t offset);

// The start of a text line: indent, offset, then " [I] " or " name "N" type "T" ".
std::string placeText(const SdfPlace& place, int depth);

// The rest of a leaf's text line after its place, without the line end.
std::string leafText(const SdfPlace& place, const SdfLeaf& leaf);

// The opening of a JSON member object, up to and with "value": .
std::string memberJsonHead(const SdfPlace& place);

// A leaf's JSON value; an array element's raw bytes are the hex text itself.
std::string leafJsonValue(const SdfLeaf& leaf, bool element);

// The JSON marks of a leaf member before its parts: bit-field position, pointer, raw bytes.
std::string leafJsonMarks(const SdfPlace& place, const SdfLeaf& leaf);

// The JSON marks after the parts: nested too deep, missing.
std::string leafJsonTail(const SdfLeaf& leaf);

// The bytes that a leaf's raw bytes and string take in its text or JSON, so that
// a wide one can be refused before its text is built.
std::size_t leafWideBytes(const SdfLeaf& leaf, bool json);

// A text quoted for a text line or for JSON.
std::string quotedValue(std::string_view text, bool json);
