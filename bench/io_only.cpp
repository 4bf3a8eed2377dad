// What vx does with files and nothing else, for measuring how much of a run
// its reads and writes alone cost: maps SOURCE as vx does (or, with --read,
// reads it whole into fresh memory, as vx did before it mapped its source),
// walks its lines as vx's line reader does (each copied into a line buffer,
// no test of its text), then writes BYTES bytes to OUT through a buffer of
// 1 MB, unbuffered by stdio, to a file opened with "wb", as vx's writer does.
// The difference between a vx run and this one is what vx's compiling costs.
//
// usage: io_only [--read] SOURCE BYTES OUT
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The source mapped from the page cache with zero bytes behind it, as vx maps
// it; nullptr when it cannot be mapped (an empty file among others).
char* mapWhole(const char* path) {
  FILE* source = std::fopen(path, "rb");
  if (source == nullptr) return nullptr;
  struct stat status {};
  if (fstat(fileno(source), &status) != 0 || status.st_size == 0) return nullptr;
  auto bytes = static_cast<std::size_t>(status.st_size);
  auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t span = (bytes / page + 1) * page;
  void* room = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return nullptr;
  if (mmap(room, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fileno(source), 0) == MAP_FAILED) {
    return nullptr;
  }
  madvise(room, bytes, MADV_POPULATE_READ);
  std::fclose(source);
  return static_cast<char*>(room);
}

// Copies every line of text into a line buffer of 1,024 bytes, as the line
// reader does before the scanner looks at it; returns the number of lines.
std::size_t walkLines(const char* text) {
  static char line[1025];
  const char* end = text + std::strlen(text);
  std::size_t lines = 0;
  for (const char* at = text; at < end; ++lines) {
    std::size_t available = static_cast<std::size_t>(end - at) < 1024 ? static_cast<std::size_t>(end - at) : 1024;
    const void* lineFeed = std::memchr(at, '\n', available);
    std::size_t length = lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - at) : available;
    std::memcpy(line, at, length);
    line[length] = '\0';
    at += length + (lineFeed != nullptr ? 1 : 0);
  }
  return lines;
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
  int read = argc == 5 && std::strcmp(argv[1], "--read") == 0;
  if (argc != 4 + read) {
    std::fprintf(stderr, "usage: io_only [--read] SOURCE BYTES OUT\n");
    return 2;
  }
  const char* path = argv[1 + read];
  char* text = read ? readWhole(path) : mapWhole(path);
  if (text == nullptr) {
    std::fprintf(stderr, "io_only: cannot read %s\n", path);
    return 1;
  }
  std::size_t lines = walkLines(text);
  if (!writeBytes(argv[3 + read], std::strtoull(argv[2 + read], nullptr, 10))) {
    std::fprintf(stderr, "io_only: cannot write %s\n", argv[3 + read]);
    return 1;
  }
  return lines == static_cast<std::size_t>(-1);
}
