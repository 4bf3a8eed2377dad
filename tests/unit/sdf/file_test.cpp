// The reader of whole files and of their header alone: what it says of files
// that are no definition file, short files and files it cannot open, and that
// a file read from disk a chunk at a time is read as its image is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdf/file.h"

namespace {

// A definition file of `types` types (no structure), its header counting them.
std::vector<unsigned char> typesOnlyFile(int32_t types) {
  std::vector<unsigned char> bytes(kHeaderBytes + kTypeEntryBytes * (static_cast<std::size_t>(types) + 1), 0);
  putInt32(bytes.data() + 4, types);
  for (int32_t slot = 0; slot < types; ++slot) {
    unsigned char* record = bytes.data() + kHeaderBytes + kTypeEntryBytes * static_cast<std::size_t>(slot);
    std::string name = "T" + std::to_string(slot);
    std::copy(name.begin(), name.end(), record + typeField::name);
    putInt32(record + typeField::size, 4);
  }
  return bytes;
}

void writeFile(const char* path, const std::vector<unsigned char>& bytes) {
  FILE* out = std::fopen(path, "wb");
  ASSERT_NE(out, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

TEST(SdfFileTest, WhatTheReaderSaysOfAFile) {
  const std::string text = "#include <windows.h>\ntypedef struct _A { LONG a; } A;\n/* more than 56 bytes of text */\n";
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* error;  // of the whole file and of its header alone ("" when valid)
    int32_t types;
  } cases[] = {
      {"a valid file", typesOnlyFile(3), "", 3},
      {"a text", std::vector<unsigned char>(text.begin(), text.end()),
       "not a structure definition file (non-zero reserved bytes in its header)", 0},
      {"a file shorter than its header", std::vector<unsigned char>(20, 0), "file shorter than its header", 0},
      {"an empty file", {}, "file shorter than its header", 0},
  };
  for (const Case& c : cases) {
    writeFile("reader.sdf", c.bytes);
    SdfFile file;
    EXPECT_EQ(readSdf("reader.sdf", file), c.error) << c.what;
    int32_t structs = -1;
    int32_t types = -1;
    EXPECT_EQ(readSdfCounts("reader.sdf", structs, types), c.error) << c.what;
    if (*c.error == '\0') {
      EXPECT_EQ(types, c.types) << c.what;
      EXPECT_EQ(structs, 0) << c.what;
    }
  }
  SdfFile file;
  int32_t structs = 0;
  int32_t types = 0;
  EXPECT_EQ(readSdf("no-such-dir/none.sdf", file), "No such file or directory");
  EXPECT_EQ(readSdfCounts("no-such-dir/none.sdf", structs, types), "No such file or directory");
}

// A file larger than the reader's chunk of 1 MiB is read from disk as from its
// image, and one that ends early is said to.
TEST(SdfFileTest, AFileReadInChunksIsReadWhole) {
  std::vector<unsigned char> bytes = typesOnlyFile(20000);  // 2.2 MB
  writeFile("chunks.sdf", bytes);
  SdfFile fromDisk;
  SdfFile fromImage;
  ASSERT_EQ(readSdf("chunks.sdf", fromDisk), "");
  ASSERT_EQ(parseSdf(bytes, fromImage), "");
  EXPECT_EQ(formatSdfText(fromDisk), formatSdfText(fromImage));
  bytes.resize(bytes.size() - 1);
  writeFile("chunks.sdf", bytes);
  EXPECT_EQ(readSdf("chunks.sdf", fromDisk),
            "file length 2160163 does not match its counts (type table of 20000 types expected at byte 56)");
}

}  // namespace
