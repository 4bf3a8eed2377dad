// The two layouts the path from a header can give its records, and their
// names on the command line. No C reader is needed to know them: the readers
// that load no libclang take the option too.
#pragma once

#include <string>

// Which layout the path from a header gives its records: abi, the one the
// target's compiler gives the header as it is (the listing writes its gaps as
// padding members), or packed, vx's own model (every record as if under
// #pragma pack(1), bit-fields in the platform's units).
enum class LayoutMode { abi, packed };

// The mode a --layout value names ("abi" or "packed"); false for any other text.
inline bool parseLayoutMode(const std::string& text, LayoutMode& mode) {
  if (text == "abi") {
    mode = LayoutMode::abi;
  } else if (text == "packed") {
    mode = LayoutMode::packed;
  } else {
    return false;
  }
  return true;
}

// The name of a mode as --layout takes it.
inline const char* layoutModeName(LayoutMode mode) { return mode == LayoutMode::abi ? "abi" : "packed"; }
