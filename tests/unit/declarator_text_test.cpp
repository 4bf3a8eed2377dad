// Declarator text operations on the caller's buffer: each result together
// with the whole buffer afterwards, byte for byte, so that a character not
// put back or a NUL left behind shows; the qualifier prefixes; and very long
// or unbalanced declarators.
#include <cstring>
#include <string>
#include <string_view>

#include "declarators/declarators.h"
#include "test_support.h"

namespace {

constexpr int kLine = 17;  // line number that every message of these tests names

class DeclaratorTextTest : public testing::Test {
 protected:
  void SetUp() override {
    freshTables();
    lineNumber = kLine;
  }
};

// Runs operation on a writable copy of text; gives the whole buffer afterwards
// (its terminating NUL must still be in place) and what was printed.
template <typename Operation>
std::string runOn(const std::string& text, Operation operation, std::string& printed) {
  std::string buffer = text;
  printed = captureStdout([&] { operation(buffer.data()); });
  EXPECT_EQ(buffer.c_str()[buffer.size()], '\0');
  return buffer;
}

// The destination followed by a guard that copyWord must leave alone.
struct GuardedWord {
  char word[kWordBytes];
  char guard[8];
};

TEST_F(DeclaratorTextTest, CopyWordTakesTheTextUpToTheFirstBlank) {
  struct Case {
    const char* source;
    const char* word;
  } cases[] = {
      {"PVOID *PP", "PVOID"}, {"PVOID\t*PP", "PVOID"}, {" PVOID", ""},     {"\tPVOID", ""},
      {"", ""},               {"name", "name"},        {"a\nb c", "a\nb"}, {"*p;", "*p;"},
  };
  for (const Case& c : cases) {
    GuardedWord destination;
    std::memset(&destination, 'x', sizeof destination);
    std::string source = c.source;
    copyWord(destination.word, source.c_str());
    EXPECT_STREQ(destination.word, c.word) << c.source;
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(std::string(destination.guard, sizeof destination.guard), std::string(8, 'x'));
  }
}

TEST_F(DeclaratorTextTest, CopyWordCutsALongWordAtSixtyThreeCharacters) {
  for (std::size_t length : {63u, 64u, 10000u}) {
    GuardedWord destination;
    std::memset(&destination, 'x', sizeof destination);
    std::string source = std::string(length, 'w') + " rest";
    copyWord(destination.word, source.c_str());
    EXPECT_EQ(std::string(destination.word), std::string(63, 'w')) << length;
    EXPECT_EQ(std::string(destination.guard, sizeof destination.guard), std::string(8, 'x'));
  }
}

TEST_F(DeclaratorTextTest, CountPointerStarsCountsTheFirstRunAndKeepsTheBracketCut) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    int32_t count;
    std::string after;
  } cases[] = {
      {"*p", 1, "*p"},
      {"**pp", 2, "**pp"},
      {"* *p", 1, "* *p"},
      {"p", 0, "p"},
      {"", 0, ""},
      {"*a[4]", 1, "*a\0" "4]"s},
      {"**p[2][3]", 2, "**p\0" "2][3]"s},
      {"a[4]", 0, "a[4]"},
      {"a[4]*", 0, "a[4]*"},           // a star behind the bracket is not looked at
      {"a[2][*]", 0, "a[2][*]"},
      {"int (*pfn)(void)", 1, "int (*pfn)(void)"},
      {"char **(*pfn)(void)", 2, "char **(*pfn)(void)"},
      {"char far ***p", 3, "char far ***p"},
      {"[*", 0, "[*"},
      {"*[", 1, "*\0"s},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    std::string printed;
    std::string after = runOn(c.text, [&](char* text) { count = countPointerStars(text); }, printed);
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
    EXPECT_EQ(printed, "");
  }
}

TEST_F(DeclaratorTextTest, IsPointerDeclaratorLooksBehindTheTypeNameAndOneQualifier) {
  struct Case {
    const char* text;
    int answer;
  } cases[] = {
      {"int *p", 1},
      {"int (*pfn)(void)", 1},
      {"int (*a)[4]", 1},
      {"char *a[4]", 1},
      {"unsigned long *p", 1},
      {"struct X far *p", 1},
      {"struct X *p", 1},
      {"char far *p", 1},
      {"char _far *p", 1},
      {"char FAR *p", 1},
      {"char near *p", 1},
      {"const char *p", 1},
      {"  \tint\t*p", 1},
      {"structure *p", 1},       // "struct" is a prefix test: "ure" is taken for the tag
      {"char far\t*p", 1},       // no qualifier before a tab, but a star behind the next word
      {"char a[4]", 0},
      {"unsigned long x", 0},
      {"int x", 0},
      {"PVOID p", 0},
      {"int (fn)(char *s)", 0},
      {"unsigned char far *p", 0},
      {"int(*pfn)(void)", 0},
      {"char _far*p", 0},         // the qualifier word runs up to the blank: "_far*p" is stepped over
      {"char a[*]", 0},           // nothing from the '[' on is looked at
      {"int (a[*])", 0},          // cut at the '[': the ')' is not seen, message below
      {"struct", 0},
      {"", 0},
      {"   ", 0},
  };
  for (const Case& c : cases) {
    int answer = -1;
    std::string printed;
    std::string after = runOn(c.text, [&](char* text) { answer = isPointerDeclarator(text); }, printed);
    EXPECT_EQ(answer, c.answer) << c.text;
    EXPECT_EQ(after, c.text);
    if (std::string_view(c.text) == "int (a[*])") {
      EXPECT_EQ(printed, "Unmatched () on line 17\n");
    } else {
      EXPECT_EQ(printed, "") << c.text;
    }
  }
}

TEST_F(DeclaratorTextTest, IsPointerDeclaratorReportsAnUnmatchedParenthesis) {
  struct Case {
    const char* text;
    int answer;
  } cases[] = {
      {"int (*pfn", 1},
      {"int (x", 0},
      {"int (x *y", 1},      // any star in the rest of the text counts
      {"int (x[4]*", 0},     // but not one behind the '['
      {"int (", 0},
  };
  for (const Case& c : cases) {
    int answer = -1;
    std::string printed;
    std::string after = runOn(c.text, [&](char* text) { answer = isPointerDeclarator(text); }, printed);
    EXPECT_EQ(answer, c.answer) << c.text;
    EXPECT_EQ(after, c.text);
    EXPECT_EQ(printed, "Unmatched () on line 17\n") << c.text;
  }
}

TEST_F(DeclaratorTextTest, IsFarQualifierTestsSixPlainPrefixes) {
  struct Case {
    const char* text;
    int answer;
  } cases[] = {
      {"far *p", 1},  {"FAR *p", 1},  {"_far*p", 1},   {"_farproc x", 1}, {"_near", 1},   {"near x", 1},
      {"NEAR *p", 1}, {"_nearly", 1}, {"farther", 0},  {"far\t*p", 0},    {"Far *p", 0},  {"far", 0},
      {"NEAR", 0},    {"near\tx", 0}, {" far *p", 0},  {"_fa", 0},        {"", 0},        {"nearer", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(isFarQualifier(c.text), c.answer) << c.text;
}

// Declarators far longer than any line, or never closed: every operation
// stays inside the buffer and leaves the text as its contract says.
TEST_F(DeclaratorTextTest, LongAndUnbalancedDeclaratorsStayInsideTheBuffer) {
  std::string stars = "int " + std::string(10000, '*') + "p";
  std::string brackets = "int a" + std::string(10000, '[');
  std::string closers = "int a" + std::string(10000, ']');
  std::string parentheses = "int " + std::string(10000, '(');
  std::string printed;

  int32_t count = 0;
  EXPECT_EQ(runOn(stars, [&](char* text) { count = countPointerStars(text); }, printed), stars);
  EXPECT_EQ(count, 10000);
  EXPECT_EQ(runOn(brackets, [&](char* text) { count = countPointerStars(text); }, printed), brackets);
  EXPECT_EQ(count, 0);

  int answer = -1;
  EXPECT_EQ(runOn(stars, [&](char* text) { answer = isPointerDeclarator(text); }, printed), stars);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(runOn(brackets, [&](char* text) { answer = isPointerDeclarator(text); }, printed), brackets);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(runOn(closers, [&](char* text) { answer = isPointerDeclarator(text); }, printed), closers);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(runOn(parentheses, [&](char* text) { answer = isPointerDeclarator(text); }, printed), parentheses);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(printed, "Unmatched () on line 17\n");

  GuardedWord destination;
  std::memset(&destination, 'x', sizeof destination);
  copyWord(destination.word, stars.c_str() + 4);
  EXPECT_EQ(std::string(destination.word), std::string(63, '*'));
  EXPECT_EQ(std::string(destination.guard, sizeof destination.guard), std::string(8, 'x'));
}

}  // namespace
