// The marks of a short line: the passes over 16 bytes at a time (marking a
// line, copying and marking a source line) find every blank and sign where
// the plain pass does, at every length the marks cover, whatever stands in
// the buffer behind the line's end.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "test_support.h"
#include "text/text.h"

namespace {

// A buffer of kMarkedBytes filled with text drawn from characters that are
// mostly blanks and signs, the line's NUL at length, signs and blanks behind it.
std::string drawnLine(std::mt19937& random, int32_t length) {
  static const char kAlphabet[] = " \t*(;[:}ax_0\n,)";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string buffer(kMarkedBytes, ';');
  for (int32_t index = 0; index < kMarkedBytes; ++index) buffer[index] = kAlphabet[pick(random)];
  buffer[length] = '\0';
  return buffer;
}

// The marks of both passes agree: the blanks exactly (they are marked within
// the line only), the signs within the line's length (bits behind it carry no
// meaning).
void expectSameMarks(const LineMarks& fast, const LineMarks& plain, int32_t length) {
  uint64_t inLine = bitsBelow(length);
  ASSERT_EQ(fast.blanks, plain.blanks) << length;
  ASSERT_EQ(fast.pointerSigns & inLine, plain.pointerSigns) << length;
  ASSERT_EQ(fast.semicolons & inLine, plain.semicolons) << length;
  ASSERT_EQ(fast.brackets & inLine, plain.brackets) << length;
  ASSERT_EQ(fast.colons & inLine, plain.colons) << length;
  ASSERT_EQ(fast.braces & inLine, plain.braces) << length;
}

TEST(LineMarksTest, SixteenBytesAtATimeMarkWhatThePlainPassMarks) {
  std::mt19937 random(26);
  for (int32_t length = 0; length < kMarkedBytes; ++length) {
    for (int round = 0; round < 200; ++round) {
      std::string line = drawnLine(random, length);
      expectSameMarks(markLine(line.data(), length), markLineBytewise(line.data(), length), length);
    }
  }
}

// A source line is copied and marked when its LF stands within the first
// kMarkedBytes bytes, at any of them; a later LF, or none, leaves it to the
// plain reader.
TEST(LineMarksTest, CopyingPassTakesOnlyALineFeedWithinTheMarkedBytes) {
  std::mt19937 random(27);
  for (int32_t lineFeed = 0; lineFeed <= kMarkedBytes + 8; ++lineFeed) {
    for (int round = 0; round < 50; ++round) {
      std::string source = drawnLine(random, 0) + drawnLine(random, 0);
      for (char& character : source) {
        if (character == '\n' || character == '\0') character = 'x';
      }
      if (lineFeed < static_cast<int32_t>(source.size())) source[lineFeed] = '\n';
      char destination[kMarkedBytes];
      std::memset(destination, '?', sizeof destination);
      LineMarks marks{};
      int32_t length = copyMarkedLine(source.data(), destination, marks);
      if (lineFeed >= kMarkedBytes) {
        ASSERT_EQ(length, -1) << lineFeed;
        continue;
      }
      ASSERT_EQ(length, lineFeed);
      ASSERT_EQ(std::string(destination), source.substr(0, static_cast<std::size_t>(lineFeed)));
      expectSameMarks(marks, markLineBytewise(source.data(), length), length);
    }
  }
}

TEST(LineMarksTest, PlainPassMarksEachSignInItsMask) {
  const char line[kMarkedBytes] = "a b\t*(;[:})+\n";
  LineMarks marks = markLineBytewise(line, static_cast<int32_t>(std::strlen(line)));
  EXPECT_EQ(marks.blanks, uint64_t{0b1010});
  EXPECT_EQ(marks.pointerSigns, uint64_t{0b11} << 4);
  EXPECT_EQ(marks.semicolons, uint64_t{1} << 6);
  EXPECT_EQ(marks.brackets, uint64_t{1} << 7);
  EXPECT_EQ(marks.colons, uint64_t{1} << 8);
  EXPECT_EQ(marks.braces, uint64_t{1} << 9);
}

}  // namespace
