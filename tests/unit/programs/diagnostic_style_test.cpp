// Diagnostics as compilers print them on a terminal: the colours of clang,
// when to colour, and the source line with its caret.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "programs/diagnostic_style.h"

namespace {

TEST(DiagnosticStyle, LinesAreColouredAsClangColoursThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.h:4:5: error: unknown type name 'X'",
       "\033[1ma.h:4:5: \033[0m\033[0;1;31merror: \033[0m\033[1munknown type name 'X'\033[0m"},
      {"a.h:3: warning: text", "\033[1ma.h:3: \033[0m\033[0;1;35mwarning: \033[0m\033[1mtext\033[0m"},
      {"a.h:1:2: fatal error: 'x.h' file not found",
       "\033[1ma.h:1:2: \033[0m\033[0;1;31mfatal error: \033[0m\033[1m'x.h' file not found\033[0m"},
      {"vx-header: hint: text", "\033[1mvx-header: \033[0m\033[0;1mhint: \033[0m\033[1mtext\033[0m"},
      {"vx-header: a.sdf: 1 structure, 0 warnings, 0 errors", "vx-header: a.sdf: 1 structure, 0 warnings, 0 errors"},
      {"    ULONG a;", "    ULONG a;"},
  };
  for (const auto& [line, coloured] : cases) EXPECT_EQ(colouredLine(line), coloured) << line;
}

TEST(DiagnosticStyle, ModesAndTheEnvironmentDecide) {
  ColourMode mode = ColourMode::never;
  ASSERT_TRUE(parseColourMode("auto", mode));
  EXPECT_EQ(mode, ColourMode::automatic);
  ASSERT_TRUE(parseColourMode("always", mode));
  EXPECT_TRUE(colourWanted(mode, -1));
  ASSERT_TRUE(parseColourMode("never", mode));
  EXPECT_FALSE(colourWanted(mode, -1));
  EXPECT_FALSE(parseColourMode("yes", mode));
  // auto: never on what is no terminal, and never with NO_COLOR set.
  EXPECT_FALSE(colourWanted(ColourMode::automatic, -1));
  setenv("NO_COLOR", "1", 1);
  EXPECT_TRUE(colourWanted(ColourMode::always, -1));
  unsetenv("NO_COLOR");
}

TEST(DiagnosticStyle, TheSourceLineAndACaretUnderTheColumn) {
  std::string path = testing::TempDir() + "diagnostic_style_source.h";
  std::ofstream(path) << "struct _A {\n\tULONG\tab;\r\n};\n";
  struct Case {
    int line;
    int column;
    const char* snippet;
  } cases[] = {
      {1, 1, "struct _A {\n^\n"},
      {2, 2, "\tULONG\tab;\n\t^\n"},   // a tab before the column stays a tab
      {2, 8, "\tULONG\tab;\n\t     \t^\n"},
      {2, 11, "\tULONG\tab;\n\t     \t   ^\n"},  // just past the end
      {2, 12, ""},                    // past the line
      {5, 1, ""},                     // past the file
      {0, 1, ""},
      {1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sourceSnippet(path, c.line, c.column, false), c.snippet) << c.line << ":" << c.column;
  EXPECT_EQ(sourceSnippet(path, 1, 3, true), "struct _A {\n  \033[0;1;32m^\033[0m\n");
  EXPECT_EQ(sourceSnippet(path + ".absent", 1, 1, false), "");
  std::remove(path.c_str());
}

}  // namespace
