#include <charconv>
#include <cstdio>

#include "run/run.h"

void printLineMessage(const char* what, int32_t line, const char* text) {
  char digits[16];  // an int32_t takes at most 11 characters
  std::to_chars_result number = std::to_chars(digits, digits + sizeof digits, line);
  flockfile(stdout);  // once for the five pieces
  fputs_unlocked(what, stdout);
  fwrite_unlocked(digits, 1, static_cast<std::size_t>(number.ptr - digits), stdout);
  fputs_unlocked(": ", stdout);
  fputs_unlocked(text, stdout);
  putc_unlocked('\n', stdout);
  funlockfile(stdout);
}
