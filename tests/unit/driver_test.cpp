// Loading of the source by a whole in-process run, and the run's end paths.
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "test_support.h"

namespace {

class DriverTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxdriverXXXXXX";
    directory = mkdtemp(pattern);
    ASSERT_EQ(chdir(directory.c_str()), 0);
  }
  void TearDown() override {
    resetGlobals();
    ASSERT_EQ(chdir("/"), 0);
    std::string command = "rm -rf " + directory;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  static void writeFile(const char* name, const std::string& bytes) {
    FILE* file = std::fopen(name, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // Runs vx with the arguments in this test's directory; returns the exit status.
  static int run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vx");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = 0;
    captureStdout([&] { status = runVx(static_cast<int>(arguments.size()), argv.data()); });
    return status;
  }

  std::string directory;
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
