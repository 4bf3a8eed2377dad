// Names as C and vx spell them: the test of a C identifier, the number of
// characters of a name that vx keeps, and the names C gives a record of a
// definition file and its members.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The C names of one structure record and of its members, as the header's
// syntax tree gives them.
struct CNamesOfRecord {
  std::string type;                        // "struct TAG", "union TAG" or a typedef name; empty: none
  std::string reason;                      // why there is no type name
  std::vector<std::string> members;        // per member: the name offsetof takes, empty when left out
  std::vector<std::string> memberReasons;  // why a member is left out
};
