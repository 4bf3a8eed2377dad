// The marks of a short line: the pass over 16 bytes at a time finds every
// blank and sign where the plain pass does, at every length the marks cover,
// whatever stands in the buffer behind the line's end.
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

TEST(LineMarksTest, SixteenBytesAtATimeMarkWhatThePlainPassMarks) {
  std::mt19937 random(26);
  for (int32_t length = 0; length < kMarkedBytes; ++length) {
    for (int round = 0; round < 200; ++round) {
      std::string line = drawnLine(random, length);
      LineMarks fast = markLine(line.data(), length);
      LineMarks plain = markLineBytewise(line.data(), length);
      uint64_t inLine = bitsBelow(length);
      // The blanks are marked within the line only; a sign's bits behind it carry no meaning.
      ASSERT_EQ(fast.blanks, plain.blanks) << length;
      ASSERT_EQ(fast.stars & inLine, plain.stars) << length;
      ASSERT_EQ(fast.parens & inLine, plain.parens) << length;
      ASSERT_EQ(fast.semicolons & inLine, plain.semicolons) << length;
      ASSERT_EQ(fast.brackets & inLine, plain.brackets) << length;
      ASSERT_EQ(fast.colons & inLine, plain.colons) << length;
      ASSERT_EQ(fast.braces & inLine, plain.braces) << length;
    }
  }
}

TEST(LineMarksTest, PlainPassMarksEachCharacterOnce) {
  const char line[kMarkedBytes] = "a b\t*(;[:}";
  LineMarks marks = markLineBytewise(line, static_cast<int32_t>(std::strlen(line)));
  EXPECT_EQ(marks.blanks, uint64_t{0b1010});
  EXPECT_EQ(marks.stars, uint64_t{1} << 4);
  EXPECT_EQ(marks.parens, uint64_t{1} << 5);
  EXPECT_EQ(marks.semicolons, uint64_t{1} << 6);
  EXPECT_EQ(marks.brackets, uint64_t{1} << 7);
  EXPECT_EQ(marks.colons, uint64_t{1} << 8);
  EXPECT_EQ(marks.braces, uint64_t{1} << 9);
}

}  // namespace
