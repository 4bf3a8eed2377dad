// The line messages: the same bytes as the printf format they stand for,
// whether the message goes out whole or, too long for its buffer, in pieces.
#include <cstdio>
#include <string>

#include "run/run.h"
#include "test_support.h"

TEST(LineMessageTest, BytesOfThePrintfFormat) {
  struct Case {
    const char* what;
    int32_t line;
    std::string text;
  } cases[] = {
      {"Unknown line ", 10, "const char *f (void);"},
      {"Unknown member on line ", 0, ""},
      {"Unknown line ", -2147483647 - 1, "x"},
      {"Unknown line ", 2147483647, std::string(1400, 'a')},  // near the whole-message limit
      {"Unknown line ", 7, std::string(5000, 'b')},           // goes out in pieces
  };
  for (const Case& c : cases) {
    std::string expected(c.text.size() + 64, '\0');
    int length = std::snprintf(expected.data(), expected.size(), "%s%d: %s\n", c.what, c.line, c.text.c_str());
    expected.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(captureStdout([&] { printLineMessage(c.what, c.line, c.text.c_str()); }), expected)
        << c.what << c.line << " (" << c.text.size() << " characters)";
  }
}
