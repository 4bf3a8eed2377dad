#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "run/run.h"

namespace {

// Room for the usual message: a heading, a line number and a line of text.
constexpr std::size_t kMessageBytes = 1536;

// Copies piece to out; returns the end of the copy.
char* putPiece(char* out, std::string_view piece) {
  std::memcpy(out, piece.data(), piece.size());
  return out + piece.size();
}

// Writes the pieces of one message to standard output one after the other.
void printPieces(std::string_view what, std::string_view number, std::string_view text) {
  flockfile(stdout);  // once for the five pieces
  fwrite_unlocked(what.data(), 1, what.size(), stdout);
  fwrite_unlocked(number.data(), 1, number.size(), stdout);
  fputs_unlocked(": ", stdout);
  fwrite_unlocked(text.data(), 1, text.size(), stdout);
  putc_unlocked('\n', stdout);
  funlockfile(stdout);
}

}  // namespace

// The message is put together in a buffer and handed to the stream whole,
// unless it is too long for the buffer.
void printLineMessage(const char* what, int32_t line, const char* text) {
  char digits[16];  // an int32_t takes at most 11 characters
  std::to_chars_result converted = std::to_chars(digits, digits + sizeof digits, line);
  std::string_view number(digits, static_cast<std::size_t>(converted.ptr - digits));
  std::string_view heading(what);
  std::string_view body(text);
  std::size_t length = heading.size() + number.size() + 2 + body.size() + 1;
  if (length > kMessageBytes) {
    printPieces(heading, number, body);
    return;
  }
  char message[kMessageBytes];
  char* end = putPiece(putPiece(putPiece(putPiece(message, heading), number), ": "), body);
  *end = '\n';
  fwrite_unlocked(message, 1, length, stdout);
}
