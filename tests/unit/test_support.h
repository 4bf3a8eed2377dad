// Helpers shared by the unit tests: a fresh start state, a source text in
// memory, and the capture of what the compiler prints.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "globals.h"
#include "output/output.h"
#include "run/run.h"

// Puts every global back to its start state and enters the built-in types.
inline void freshTables() {
  resetGlobals();
  registerBuiltinTypes();
}

// Makes text the SourceBuffer (a heap copy, NUL-terminated) with the cursor at its start.
inline void loadSourceText(std::string_view text) {
  std::free(SourceBuffer);
  SourceBuffer = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(SourceBuffer, text.data(), text.size());
  SourceBuffer[text.size()] = '\0';
  sourceCursor = SourceBuffer;
  sourceEnd = SourceBuffer + std::strlen(SourceBuffer);
}

// Runs action and returns what it printed on standard output.
template <typename Action>
std::string captureStdout(Action action) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Opens outputFile on an anonymous temporary file, so that writeStruct has somewhere to write.
inline void openScratchOutput() {
  if (outputFile != nullptr) std::fclose(outputFile);
  outputFile = std::tmpfile();
}

// The bytes written to outputFile so far.
inline std::string scratchOutputBytes() {
  flushDefinitionFile();
  std::fflush(outputFile);
  long end = std::ftell(outputFile);
  std::string bytes(static_cast<std::size_t>(end), '\0');
  std::rewind(outputFile);
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), outputFile);
  bytes.resize(got);
  std::fseek(outputFile, 0, SEEK_END);
  return bytes;
}

// Whole runs of vx in a scratch directory of the test's own, which is the
// working directory while the test runs.
class ScratchRunTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxrunXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    ASSERT_EQ(chdir(directory.c_str()), 0);
  }
  void TearDown() override {
    resetGlobals();
    ASSERT_EQ(chdir("/"), 0);
    std::string command = "rm -rf " + directory;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  static void writeFile(const std::string& name, const std::string& bytes) {
    FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // The whole file, empty when it cannot be read.
  static std::string readFile(const std::string& name) {
    std::string bytes;
    FILE* stream = std::fopen(name.c_str(), "rb");
    if (stream == nullptr) return bytes;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) bytes.append(chunk, got);
    std::fclose(stream);
    return bytes;
  }

  // Runs vx with the arguments (argv[0] is added); returns the exit status,
  // and what vx printed in *output when output is given.
  static int runWith(std::vector<std::string> arguments, std::string* output = nullptr) {
    arguments.insert(arguments.begin(), "vx");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = 0;
    std::string printed = captureStdout([&] { status = runVx(static_cast<int>(arguments.size()), argv.data()); });
    if (output != nullptr) *output = printed;
    return status;
  }

  std::string directory;
};
