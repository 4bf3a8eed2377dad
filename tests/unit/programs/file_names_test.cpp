// File names in lines of text, as the line map and vx-listing's diagnostics
// write them: no line end in the text, and each name read back as it was.
#include <gtest/gtest.h>

#include <string>

#include "programs/programs.h"

namespace {

TEST(FileNames, EscapesReadBackAsTheNameWas) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain/h.h", "plain/h.h"},
      {"My Headers/x: error: y.h", "My Headers/x: error: y.h"},
      {"line\nend/h.h", "line\\nend/h.h"},
      {"cr\rdir\t/h.h", "cr\\rdir\\t/h.h"},
      {"back\\slash.h", "back\\\\slash.h"},
      {"back\\nslash.h", "back\\\\nslash.h"},
      {std::string("nul\0bell\a\x7f", 10), "nul\\x00bell\\x07\\x7f"},
      {"caf\xc3\xa9.h", "caf\xc3\xa9.h"},
  };
  for (const auto& [name, escaped] : cases) {
    EXPECT_EQ(escapedFileName(name), escaped);
    std::string back;
    ASSERT_TRUE(unescapeFileName(escaped, back)) << escaped;
    EXPECT_EQ(back, name) << escaped;
  }
}

TEST(FileNames, EscapesNeverWrittenAreRefused) {
  for (const char* field : {"a\\", "a\\q", "a\\x4", "a\\xzz"}) {
    std::string back;
    EXPECT_FALSE(unescapeFileName(field, back)) << field;
  }
}

}  // namespace
