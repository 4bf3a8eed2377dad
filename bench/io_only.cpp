// What vx does with files and nothing else, for measuring how much of a run
// its reads and writes alone cost: reads SOURCE whole into fresh memory and
// measures it, then writes BYTES bytes to OUT through a buffer of 1 MB,
// unbuffered by stdio, to a file opened with "wb", as vx's writer does.
//
// usage: io_only SOURCE BYTES OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The source's text in fresh memory, NUL-terminated; nullptr when it cannot be read.
char* readWhole(const char* path) {
  FILE* source = std::fopen(path, "rb");
  if (source == nullptr || std::fseek(source, 0, SEEK_END) != 0) return nullptr;
  long size = std::ftell(source);
  if (size < 0 || std::fseek(source, 0, SEEK_SET) != 0) return nullptr;
  auto* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
  if (text == nullptr) return nullptr;
  std::size_t got = std::fread(text, 1, static_cast<std::size_t>(size), source);
  text[got] = '\0';
  std::fclose(source);
  return text;
}

// Writes total bytes to path in blocks of the buffer's size; 0 on a failure.
int writeBytes(const char* path, std::size_t total) {
  static unsigned char buffer[std::size_t{1} << 20];
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 0;
  std::setvbuf(out, nullptr, _IONBF, 0);
  for (std::size_t at = 0; at < total;) {
    std::size_t count = total - at < sizeof buffer ? total - at : sizeof buffer;
    std::memset(buffer, static_cast<int>(at & 0xff), count);
    if (std::fwrite(buffer, 1, count, out) != count) return 0;
    at += count;
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: io_only SOURCE BYTES OUT\n");
    return 2;
  }
  char* text = readWhole(argv[1]);
  if (text == nullptr) {
    std::fprintf(stderr, "io_only: cannot read %s\n", argv[1]);
    return 1;
  }
  std::size_t length = std::strlen(text);  // vx measures its source once
  if (!writeBytes(argv[3], std::strtoull(argv[2], nullptr, 10))) {
    std::fprintf(stderr, "io_only: cannot write %s\n", argv[3]);
    return 1;
  }
  std::free(text);
  return length == static_cast<std::size_t>(-1);
}
