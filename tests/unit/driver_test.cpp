// Loading of the source by a whole in-process run, and the run's end paths.
#include <string>
#include <vector>

#include "test_support.h"

namespace {

class DriverTest : public ScratchRunTest {
 protected:
  static int run(std::vector<std::string> arguments) { return runWith(std::move(arguments)); }
};

TEST_F(DriverTest, SourceLoadsWithCrLfFoldedAndANulBehindIt) {
  struct Case {
    std::string file, loaded;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n", "a\rb\n"},                       // a lone CR stays
      {"a\r\r\n", "a\r\n"},                       // only the CR right before the LF goes
      {"x\x1ay\n", "x\x1ay\n"},                   // Ctrl-Z is an ordinary byte
      {std::string("a\0b\r", 4), std::string("a\0b\r", 4)},
      {"", ""},
  };
  for (const Case& c : cases) {
    writeFile("in.h", c.file);
    EXPECT_EQ(run({"/f:in.h"}), 0);
    ASSERT_NE(SourceBuffer, nullptr);
    EXPECT_EQ(std::string(SourceBuffer, c.loaded.size()), c.loaded);
    EXPECT_EQ(SourceBuffer[c.loaded.size()], '\0');
  }
}

TEST_F(DriverTest, RunsRepeatInOneProcess) {
  writeFile("in.h", "");
  EXPECT_EQ(run({"/f:missing"}), 2);
  EXPECT_EQ(run({"/f:in.h", "/1"}), 1);
  EXPECT_EQ(run({"/s:A", "/16", "/f:in.h"}), 0);
  EXPECT_EQ(selectionCount, 2);
  EXPECT_EQ(option16, 1);
  EXPECT_EQ(run({"/f:in.h"}), 0);
  EXPECT_EQ(selectionCount, 1);
  EXPECT_EQ(option16, 0);
  EXPECT_EQ(outputFile, nullptr);
}

TEST_F(DriverTest, SelectionNamesAreCutAtThirtyTwo) {
  writeFile("in.h", "");
  std::string name(40, 'S');
  EXPECT_EQ(run({"/s:" + name + ";text", "/f:in.h"}), 0);
  EXPECT_EQ(std::string(StructTable[1].name), std::string(32, 'S'));
  EXPECT_EQ(StructTable[1].name[32], '\0');
}

}  // namespace
