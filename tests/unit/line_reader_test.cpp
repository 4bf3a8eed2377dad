// The source line reader (limits, splits, line ends, line numbers), the
// top-level shaping of lines (start, continuation joins and their room), and
// whole runs on sources that end inside every skip, search and join, or that
// hold only odd bytes or one very long line.
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "lines/lines.h"
#include "scanner/scanner.h"
#include "sdf/file.h"
#include "test_support.h"

namespace {

class LineReaderTest : public testing::Test {
 protected:
  void SetUp() override { freshTables(); }
  void TearDown() override { resetGlobals(); }
};

TEST_F(LineReaderTest, ReadLineCopiesOneLineWithinItsLimit) {
  struct Case {
    std::string source;
    int32_t limit;
    int32_t count;
    std::string copied;
  } cases[] = {
      {"", 1022, 0, ""},
      {"\n", 1022, 1, ""},
      {"abc", 1022, 3, "abc"},           // the last line without LF
      {"abc\nxyz\n", 1022, 4, "abc"},
      {"abc\r\n", 1022, 5, "abc\r"},      // a CR is content
      {"a\rb\n", 1022, 4, "a\rb"},
      {" \ta b\t \n", 1022, 8, " \ta b\t "},  // blanks are kept on both sides
      {"abcdef\n", 3, 3, "abc"},          // split: the rest stays for the next read
      {"abc\nx", 3, 4, "abc"},            // the LF right behind the limit goes with the line
      {"abc", 0, 0, ""},
      {"\nabc", 0, 1, ""},                // limit 0 still consumes a LF
      {"\x80\xff\x01\n", 1022, 4, "\x80\xff\x01"},
      // Lines on both sides of the reader's first look (128 characters).
      {std::string(127, 'a') + "\n", 1022, 128, std::string(127, 'a')},
      {std::string(128, 'a') + "\nb", 1022, 129, std::string(128, 'a')},
      {std::string(129, 'a') + "\n", 1022, 130, std::string(129, 'a')},
      {std::string(300, 'a') + "\nb", 1022, 301, std::string(300, 'a')},
      {std::string(300, 'a'), 1022, 300, std::string(300, 'a')},
      {std::string(300, 'a') + "\n", 200, 200, std::string(200, 'a')},
      {std::string(128, 'a') + "\n", 128, 129, std::string(128, 'a')},
      {std::string(140, 'a') + std::string(1, '\0') + "\n", 1022, 140, std::string(140, 'a')},
  };
  for (const Case& c : cases) {
    loadSourceText(c.source);
    char destination[1030];
    std::memset(destination, '#', sizeof destination);
    lineNumber = 41;
    int32_t length = -1;
    EXPECT_EQ(readLine(SourceBuffer, destination, c.limit, length), c.count) << c.source;
    EXPECT_EQ(std::string(destination), c.copied) << c.source;
    EXPECT_EQ(length, static_cast<int32_t>(c.copied.size())) << "the length is the copied text's: " << c.source;
    EXPECT_EQ(destination[c.limit + 1], '#') << "written past limit + 1: " << c.source;
    EXPECT_EQ(lineNumber, 42) << c.source;
    EXPECT_EQ(sourceCursor, SourceBuffer) << "the reader moved the cursor: " << c.source;
  }
}

TEST_F(LineReaderTest, LongLineIsSplitAtTheTopLevelLimit) {
  std::string line(1030, 'q');
  loadSourceText(line + "\nnext\n");
  char buffer[kScanLineBytes];
  EXPECT_EQ(readLine(sourceCursor, buffer, 1022), 1022);
  EXPECT_EQ(std::string(buffer), line.substr(0, 1022));
  sourceCursor += 1022;
  EXPECT_EQ(readLine(sourceCursor, buffer, 1022), 9);
  EXPECT_EQ(std::string(buffer), "qqqqqqqq");
  sourceCursor += 9;
  EXPECT_EQ(readLine(sourceCursor, buffer, 1022), 5);
  EXPECT_EQ(std::string(buffer), "next");
  EXPECT_EQ(lineNumber, 3);
}

// Top-level shaping seen through the scanner: every line below is unknown, so
// its message shows the shaped line from its start and the line number.
TEST_F(LineReaderTest, TopLevelLinesAreShapedAndJoined) {
  const std::string x1020(1020, 'x');
  struct Case {
    const char* what;
    std::string source;
    std::string output;
    int32_t lineNumberAfter;
  } cases[] = {
      {"empty source", "", "", 1},
      {"blank lines only", "\n \t \n\t\n", "", 4},
      {"start after blanks and tabs, trailing blanks kept", " \t x y\t \n", "Unknown line 1: x y\t \n", 2},
      {"comma joins the next line as read, blanks behind the comma overwritten",
       "  a,   \n    b\n", "Unknown line 2: a,    b\n", 3},
      {"joined lines are not tested: #, empty and blank lines are appended",
       "a,\n#x,\n\n  \n}b\n", "Unknown line 5: a,#x,}b\n", 6},
      {"a blank line behind a comma keeps joining, its blanks overwritten", "a,\n   \nb\nc\n", "Unknown line 3: a,b\nUnknown line 4: c\n",
       5},
      {"comma on the last line: the read that finds the end counts", "a,", "Unknown line 2: a,\n", 3},
      {"CR behind the comma: no join", "a,\r\nb\n", "Unknown line 1: a,\r\nUnknown line 2: b\n", 3},
      {"split line: the rest is a line of its own", std::string(1030, 'q') + "\n",
       "Unknown line 1: " + std::string(1022, 'q') + "\nUnknown line 2: qqqqqqqq\n", 3},
      {"a comma at the 1025th character gets no more room",
       x1020 + ",\nyyy,\nzzz\n", "Unknown line 3: " + x1020 + ",yyy,\nUnknown line 4: zzz\n", 5},
      {"with no room left, an empty line behind is still consumed",
       x1020 + ",\nyyy,\n\nzzz\n", "Unknown line 4: " + x1020 + ",yyy,\nUnknown line 5: zzz\n", 6},
      {"a continuation longer than the room is split", "a,\n" + std::string(1100, 'b') + "\n",
       "Unknown line 2: a," + std::string(1023, 'b') + "\nUnknown line 3: " + std::string(77, 'b') + "\n", 4},
  };
  for (const Case& c : cases) {
    freshTables();
    loadSourceText(c.source);
    EXPECT_EQ(captureStdout([] { scanDeclarations(); }), c.output) << c.what;
    EXPECT_EQ(lineNumber, c.lineNumberAfter) << c.what;
    EXPECT_EQ(*sourceCursor, '\0') << c.what;
    EXPECT_EQ(typeCount, 22) << c.what;
  }
}

TEST_F(LineReaderTest, EnumerationIntoAFullTypeTableIsRefused) {
  typeCount = kTableSlots;
  loadSourceText("\nenum COLOR { RED };\nenum SHAPE\n{\n}\nmarker\n");
  EXPECT_EQ(captureStdout([] { scanDeclarations(); }),
            "Table full on line 2: COLOR\nTable full on line 3: SHAPE\nUnknown line 6: marker\n");
  EXPECT_EQ(typeCount, kTableSlots);
  EXPECT_EQ(runFailed, 1);
}

// Whole runs in a scratch directory, checked for their status and for a
// definition file that reads back whole.
class ScannerRunTest : public ScratchRunTest {
 protected:
  // Runs vx on source; returns the exit status, the output in *output.
  static int run(const std::string& source, std::string* output) {
    writeFile("in.h", source);
    return runWith({"/f:in.h"}, output);
  }
};

TEST_F(ScannerRunTest, SourcesEndingInsideAConstructOrOfOddBytesRunToTheEnd) {
  const std::string longLine(100000, 'x');
  struct Case {
    const char* what;
    std::string source;
    int32_t types;  // types in the written file
  } cases[] = {
      {"extern skip to ';'", "extern ULONG f(\nULONG a,\n", 21},
      {"extern skip to '}'", "extern \"C\" {\nint a;\n", 21},
      {"type-led skip", "ULONG f(\nULONG a\n", 21},
      {"brace search", "struct _S\n#x\n\nULONG a;\n", 21},
      {"enumeration body", "enum E\n{\nA,\n", 22},
      {"inline body", "_Inline int f(void)\n{\n", 21},
      {"continuation", "int a,\n\n", 21},
      {"a line of 100000 characters", longLine, 21},
      {"a line of 100000 commas", std::string(100000, ','), 21},
      {"a definition line with 100000 blanks", "struct S" + std::string(100000, ' ') + "\n{", 21},
      {"an enumeration tag of 100000 characters", "enum " + longLine + ";\n", 22},
      {"an extern line of 100000 braces", "extern" + std::string(100000, '{'), 21},
      {"only NUL bytes", std::string(5000, '\0'), 21},
      {"only CR bytes", std::string(5000, '\r'), 21},
      {"only high bytes", std::string(5000, '\xe9') + "\n" + std::string(3000, '\xff'), 21},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(run(c.source, &output), 0) << c.what;
    SdfFile file;
    EXPECT_EQ(readSdf("in.sdf", file), "") << c.what;
    EXPECT_EQ(file.numStructs, 0) << c.what;
    EXPECT_EQ(file.numTypes, c.types) << c.what;
  }
}

TEST_F(ScannerRunTest, LongEnumerationTagIsCutToTheNameField) {
  std::string output;
  EXPECT_EQ(run("enum " + std::string(40, 'E') + " { A };\n", &output), 0);
  SdfFile file;
  ASSERT_EQ(readSdf("in.sdf", file), "");
  ASSERT_EQ(file.types.size(), 22u);
  EXPECT_EQ(file.types[21].name, std::string(32, 'E'));
  EXPECT_EQ(file.types[21].size, 4);
}

TEST_F(ScannerRunTest, LongLineIsReportedPieceByPiece) {
  std::string output;
  EXPECT_EQ(run(std::string(100000, 'x') + "\nmarker\n", &output), 0);
  // 100000 characters make 97 pieces of 1022 and one of 866.
  std::size_t pieces = 0;
  for (std::size_t at = output.find("Unknown line "); at != std::string::npos; at = output.find("Unknown line ", at + 1)) {
    ++pieces;
  }
  EXPECT_EQ(pieces, 99u);
  EXPECT_NE(output.find("Unknown line 98: " + std::string(866, 'x') + "\n"), std::string::npos);
  EXPECT_NE(output.find("Unknown line 99: marker\n"), std::string::npos);
}

}  // namespace
