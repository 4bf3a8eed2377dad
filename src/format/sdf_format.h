// The byte layout of a definition file, shared by vx's writer and the tools'
// reader: the widths of the text fields, the sizes of the records, the offsets
// of their fields and the little-endian 32-bit integers they hold.
#pragma once

#include <cstddef>
#include <cstdint>

// Widths of the text fields, the terminating NUL included.
inline constexpr std::size_t kNameField = 33;
inline constexpr std::size_t kBaseNameField = 35;
inline constexpr std::size_t kDescriptionField = 35;
inline constexpr std::size_t kTypeNameField = 67;

// Sizes of the records in the definition file.
inline constexpr std::size_t kHeaderBytes = 56;
inline constexpr std::size_t kTypeEntryBytes = 108;
inline constexpr std::size_t kStructEntryBytes = 100;
inline constexpr std::size_t kMemberEntryBytes = 132;

// Byte offsets of the fields inside the file records.
namespace typeField {
inline constexpr std::size_t name = 0, baseName = 33, size = 68, pointerDepth = 72, reserved = 76;
}
namespace structField {
inline constexpr std::size_t name = 0, description = 33, size = 68, memberCount = 72, marker = 76,
                             seg16 = 77, reserved1 = 78, members = 80, reserved2 = 84;
}
namespace memberField {
inline constexpr std::size_t name = 0, typeName = 33, size = 100, offset = 104, kind = 108,
                             reserved1 = 109, pointerKind = 111, pointerDepth = 112, present = 113,
                             reserved2 = 114;
}

// Writes value at out as four little-endian bytes.
inline void putInt32(unsigned char* out, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
// The four little-endian bytes at in as a signed 32-bit value.
inline int32_t getInt32(const unsigned char* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}
