// Names as C and vx spell them: the test of a C identifier and the number of
// characters of a name that vx keeps.
#pragma once

#include <cstddef>
#include <string_view>

// vx keeps 32 characters of a name.
inline constexpr std::size_t kNameLimit = 32;

// True for a C identifier: a letter or '_', then letters, digits and '_'.
inline bool isCIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(at > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}
