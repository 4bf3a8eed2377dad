// Helpers shared by the unit tests: a fresh start state, a source text in
// memory, and the capture of what the compiler prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "globals.h"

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
  std::fflush(outputFile);
  long end = std::ftell(outputFile);
  std::string bytes(static_cast<std::size_t>(end), '\0');
  std::rewind(outputFile);
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), outputFile);
  bytes.resize(got);
  std::fseek(outputFile, 0, SEEK_END);
  return bytes;
}
