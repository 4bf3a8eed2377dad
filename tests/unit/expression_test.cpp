// The constant-expression evaluator: values, the code and position of every
// kind of malformed text, expressions generated with known values, and texts
// that end in the middle of a token, each evaluated from a buffer of exactly
// its own size so that AddressSanitizer sees any read past its end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "declarators/declarators.h"
#include "test_support.h"

namespace {

// Evaluates a heap copy of text that ends with its NUL, and checks that the
// evaluator left the copy as it was.
int32_t evaluate(std::string_view text, ExprError& error) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  int32_t value = evaluateExpression(copy.get(), error);
  EXPECT_EQ(std::string_view(copy.get(), text.size()), text) << "the text was written to";
  return value;
}

// Makes control characters readable in failure messages.
std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c >= 127) out += "\\x" + std::to_string(c);
    else out += static_cast<char>(c);
  }
  return out;
}

TEST(ExpressionTest, WellFormedTextsGiveTheirValues) {
  struct Case {
    std::string_view text;
    int32_t value;
  } cases[] = {
      // Numbers.
      {"10", 10}, {"0", 0}, {"0x1F", 31}, {"0x1f", 31}, {"0xaBcD", 0xABCD}, {"0x", 0}, {"012", 12},
      {"0009", 9}, {"10L", 10}, {"10l", 10}, {"0x10L", 16}, {"0xL", 0},
      // Wrapping at 32 bits.
      {"4294967296", 0}, {"4294967297", 1}, {"0xFFFFFFFF", -1}, {"0x100000005", 5},
      {"2147483647+1", INT32_MIN}, {"-2147483648", INT32_MIN}, {"2147483648", INT32_MIN},
      {"65536*65536", 0}, {"-2147483647-2", INT32_MAX}, {"-(-2147483648)", INT32_MIN},
      {"-2147483648/1", INT32_MIN}, {"-2147483648/2", -1073741824},
      // Precedence, grouping and unary signs.
      {"2+3*4", 14}, {"(2+3)*4", 20}, {"2*3+4", 10}, {"10-2-1", 7}, {"100/10/5", 2}, {"10-2+1", 9},
      {"2*6/4", 3}, {"12/4*3", 9}, {"1+2*3-8/2", 3}, {"-2+3", 1}, {"-(2+3)", -5}, {"--5", 5},
      {"+5", 5}, {"-+-5", 5}, {"2*-3", -6}, {"2- -3", 5}, {"((((7))))", 7}, {"(1)+(2)*(3)", 7},
      // Division truncates toward zero.
      {"7/2", 3}, {"-7/2", -3}, {"7/-2", -3}, {"-7/-2", 3}, {"1/2", 0},
      // Blanks, line breaks and comments.
      {" \t 5 \t ", 5}, {"\t2\n+\n3", 5}, {"2\r\n*\r\n3", 6}, {"\r\r4", 4},
      {"10 /* c */", 10}, {"10 // c", 10}, {"10 /* never closed", 10}, {"10 /* * */", 10},
      {"1/**/+/**/2", 3}, {"6/*/ 1 */*7", 42}, {"6/***/*7", 42}, {"6/* ** */ *7", 42},
      {"8/ 2", 4}, {"8 / 2", 4}, {"8//2", 8}, {"5 // x\r+2", 7}, {"5 // x\n+2", 5},
      {"5 /* a\r b */ + 2", 7}, {"5/*\r*/", 5},
      // A Ctrl-Z ends the text: nothing after it is read.
      {"5\x1a+N", 5}, {"5 // x\x1a\r+2", 5}, {"5 /* x\x1a */ +2", 5},
  };
  for (const Case& c : cases) {
    ExprError error{-7, -7, -7};
    int32_t value = evaluate(c.text, error);
    EXPECT_EQ(error.code, 0) << shown(c.text);
    EXPECT_EQ(value, c.value) << shown(c.text);
    // Line and column are written only together with an error.
    EXPECT_EQ(error.line, -7) << shown(c.text);
    EXPECT_EQ(error.column, -7) << shown(c.text);
  }
}

TEST(ExpressionTest, MalformedTextsGiveCodeLineAndColumn) {
  struct Case {
    std::string_view text;
    int32_t code, line, column;
  } cases[] = {
      // Operand expected: at the token found instead, the end of the text one past its last character.
      {"", 3, 1, 1}, {"   ", 3, 1, 4}, {"N*2", 3, 1, 1}, {"4*N", 3, 1, 3}, {"\"abc\"", 3, 1, 1},
      {"1+", 3, 1, 3}, {"1+*2", 3, 1, 3}, {"-", 3, 1, 2}, {"(N)", 3, 1, 2}, {"((N)", 3, 1, 3},
      {".5", 3, 1, 1}, {"$", 3, 1, 1}, {"\x80", 3, 1, 1}, {"2*\xff", 3, 1, 3}, {")", 3, 1, 1},
      {"[1]", 3, 1, 1}, {"%2", 3, 1, 1}, {"sizeof(x)", 3, 1, 1}, {"2+\"a\\b", 3, 1, 3},
      {"\x1a", 3, 1, 1}, {"2+\x1a" "5", 3, 1, 3}, {"/* only a comment */", 3, 1, 21},
      // Closing parenthesis missing.
      {"(1+2", 2, 1, 5}, {"(1+2]", 2, 1, 5}, {"(1 2)", 2, 1, 4}, {"((1)", 2, 1, 5},
      {"(1 /* open", 2, 1, 11}, {"(1 // x\r", 2, 2, 1},
      // Text left over.
      {"10UL", 4, 1, 3}, {"10U", 4, 1, 3}, {"10LL", 4, 1, 4}, {"0X1F", 4, 1, 2}, {"1.5", 4, 1, 2},
      {"2 3", 4, 1, 3}, {"4)", 4, 1, 2}, {"2(3)", 4, 1, 2}, {"5$", 4, 1, 2}, {"5@", 4, 1, 2},
      {"5`", 4, 1, 2}, {"5\x7f", 4, 1, 2}, {"5\xff", 4, 1, 2}, {"5\x01", 4, 1, 2}, {"1 % 2", 4, 1, 3},
      {"5[2]", 4, 1, 2}, {"8/**/2", 4, 1, 6}, {"8/*x**/2", 4, 1, 8}, {"7 \"s\"", 4, 1, 3},
      {"1 ! 2", 4, 1, 3}, {"0x1g", 4, 1, 4}, {"0xx", 4, 1, 3},
      // Lines are counted at CR; an LF is a blank; a tab is one column.
      {"1\r2", 4, 2, 1}, {"1\n2", 4, 1, 3}, {"1\r\n\r\n  2", 4, 3, 3}, {"\t\tN", 3, 1, 3},
      {"1\n\r\n\n 2", 4, 2, 2}, {"1 /* a\r\rb */ 2", 4, 3, 6}, {"1 // a\n b\r  2", 4, 2, 3},
      {"1 \"a\rb\" 2", 4, 1, 3}, {"\r\r\rN", 3, 4, 1},
      {"\nN", 3, 1, 1}, {"\r\n \nN", 3, 2, 3},
      // Division by zero and the one overflowing division: at the right operand's first token.
      {"1/0", 5, 1, 3}, {"1/(2-2)", 5, 1, 3}, {"-2147483648/-1", 5, 1, 13},
      {"-2147483648/(0-1)", 5, 1, 13}, {"1 / \r 0", 5, 2, 2}, {"1/0/0", 5, 1, 3}, {"5/0+N", 5, 1, 3},
      {"1+2*3/0x", 5, 1, 7}, {"8/ /**/ 0", 5, 1, 9}, {"4294967296/4294967296", 5, 1, 12},
      // The first error wins.
      {"5/(0", 2, 1, 5}, {"5/N", 3, 1, 3}, {"(1/0", 5, 1, 4}, {"1/0)", 5, 1, 3}, {"(N", 3, 1, 2},
  };
  for (const Case& c : cases) {
    ExprError error{};
    evaluate(c.text, error);
    EXPECT_EQ(error.code, c.code) << shown(c.text);
    EXPECT_EQ(error.line, c.line) << shown(c.text);
    EXPECT_EQ(error.column, c.column) << shown(c.text);
  }
}

TEST(ExpressionTest, NestingBeyondTheLimitStopsWithoutExhaustingTheStack) {
  // Nesting that a source line can hold is evaluated in full.
  std::string parens = std::string(600, '(') + "7" + std::string(600, ')');
  std::string signs = std::string(600, '-') + "7";
  ExprError error{};
  EXPECT_EQ(evaluate(parens, error), 7);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(evaluate(signs, error), 7);
  EXPECT_EQ(error.code, 0);

  for (std::string deep : {std::string(100000, '(') + "1" + std::string(100000, ')'),
                           std::string(100000, '-') + "1", std::string(50000, '(') + std::string(50000, '-') + "1"}) {
    evaluate(deep, error);
    EXPECT_EQ(error.code, 3) << deep.substr(0, 20);
    EXPECT_EQ(error.line, 1);
    EXPECT_GT(error.column, 600);
    EXPECT_LT(error.column, 100000);
    // The position is the token at which the limit was reached: an opening one.
    EXPECT_TRUE(deep[error.column - 1] == '(' || deep[error.column - 1] == '-');
  }
}

// What the generator puts between tokens: blanks, line breaks, comments.
constexpr std::string_view kFillers[] = {
    " ", "\t", "\n", "\r", "\r\n", "  \t", "/* c */", "/**/", "/***/", "/* * ** */", "/* a\r\nb */",
    "/* // */", "// note\n still a comment\r", "//\r", "/* \" ' $ \x80 */",
};
// Hexadecimal digits in lower case, then in upper case.
constexpr char kHexDigits[] = "0123456789abcdef0123456789ABCDEF";

// Builds random expressions whose value it computes itself, with the C rules
// of precedence, left grouping, truncating division and 32-bit wrapping.
class ExpressionGenerator {
 public:
  struct Built {
    std::string text;
    int32_t value;
    int precedence;  // 4 for an operand that needs no parentheses, 3 for * and /, 2 for + and -
  };

  explicit ExpressionGenerator(uint32_t seed) : random_(seed) {}

  uint32_t pick(uint32_t count) { return random_() % count; }

  // Blanks, line breaks or comments, often nothing.
  std::string filler() {
    std::string out;
    while (pick(3) == 0) out += kFillers[pick(std::size(kFillers))];
    return out;
  }

  Built number() {
    uint32_t value = pick(2) == 0 ? pick(100) : static_cast<uint32_t>(random_());
    std::string text;
    switch (pick(4)) {
      case 0: {
        std::string digits;
        for (uint32_t rest = value; rest != 0; rest /= 16) digits.insert(digits.begin(), kHexDigits[rest % 16 + 16 * pick(2)]);
        if (pick(3) == 0) digits.insert(0, pick(3), '0');
        text = "0x" + digits;  // "0x" alone for zero
        break;
      }
      case 1:  // a decimal number beyond 32 bits wraps
        text = std::to_string(static_cast<uint64_t>(value) + (uint64_t{1} << 32) * pick(1000));
        break;
      case 2:
        text = std::string(pick(3), '0') + std::to_string(value);
        break;
      default:
        text = std::to_string(value);
    }
    if (pick(5) == 0) text += pick(2) == 0 ? "L" : "l";
    return {text, static_cast<int32_t>(value), 4};
  }

  Built parenthesised(const Built& inner) { return {"(" + filler() + inner.text + filler() + ")", inner.value, 4}; }

  Built expression(int depth) {
    uint32_t shape = depth <= 0 ? 0 : pick(10);
    Built built;
    if (shape <= 2) {
      built = number();
    } else if (shape == 3) {
      built = unary(depth - 1);
    } else {
      built = binary(depth - 1);
    }
    if (pick(8) == 0) built = parenthesised(built);
    return built;
  }

 private:
  Built unary(int depth) {
    Built operand = expression(depth);
    if (operand.precedence < 4) operand = parenthesised(operand);
    bool negate = pick(2) == 0;
    uint32_t bits = static_cast<uint32_t>(operand.value);
    return {std::string(negate ? "-" : "+") + filler() + operand.text,
            static_cast<int32_t>(negate ? 0u - bits : bits), 4};
  }

  Built binary(int depth) {
    Built left = expression(depth);
    Built right = expression(depth);
    char op = "+-*/"[pick(4)];
    if (op == '/' && (right.value == 0 || (left.value == INT32_MIN && right.value == -1))) op = '*';
    int precedence = op == '*' || op == '/' ? 3 : 2;
    if (left.precedence < precedence) left = parenthesised(left);
    if (right.precedence <= precedence) right = parenthesised(right);
    auto a = static_cast<uint32_t>(left.value);
    auto b = static_cast<uint32_t>(right.value);
    int32_t value = op == '+'   ? static_cast<int32_t>(a + b)
                    : op == '-' ? static_cast<int32_t>(a - b)
                    : op == '*' ? static_cast<int32_t>(a * b)
                                : left.value / right.value;
    std::string afterOperator = filler();
    if (op == '/' && !afterOperator.empty() && afterOperator[0] == '/') afterOperator.insert(0, " ");
    return {left.text + filler() + op + afterOperator + right.text, value, precedence};
  }

  std::mt19937 random_;
};

// Line and column of the character at index in text, counted as a reader of
// the text would: a new line at each CR, the run of CR and LF after it
// skipped. The text starts as if after a CR, so line 1 begins after its
// leading run of CR and LF.
void positionOf(const std::string& text, std::size_t index, int32_t& line, int32_t& column) {
  line = 0;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  bool atBreak = true;  // the CR before the text
  while (true) {
    if (atBreak) {
      ++line;
      while (at < index && (text[at] == '\r' || text[at] == '\n')) {
        if (text[at] == '\r') ++line;
        ++at;
      }
      lineStart = at;
    }
    if (at >= index) break;
    atBreak = text[at] == '\r';
    ++at;
  }
  column = static_cast<int32_t>(index - lineStart) + 1;
}

TEST(ExpressionTest, GeneratedExpressionsGiveTheValueTheyWereBuiltWith) {
  ExpressionGenerator generator(20240611u);
  int differences = 0;
  for (int round = 0; round < 4000 && differences < 10; ++round) {
    ExpressionGenerator::Built built = generator.expression(1 + static_cast<int>(generator.pick(6)));
    std::string text = generator.filler() + built.text;
    // An unclosed comment may end the text as well.
    std::string tail = generator.pick(4) == 0 ? "/* open" : generator.pick(3) == 0 ? "// open" : generator.filler();
    ExprError error{};
    int32_t value = evaluate(text + tail, error);
    if (error.code != 0 || value != built.value) {
      ++differences;
      ADD_FAILURE() << "round " << round << ": " << shown(text + tail) << " gave " << value << " code " << error.code
                    << " at " << error.line << "," << error.column << ", expected " << built.value;
    }
    // A character left over after the same text is reported where it stands.
    std::string leftOver = text + " $";
    int32_t line = 0, column = 0;
    positionOf(leftOver, leftOver.size() - 1, line, column);
    evaluate(leftOver, error);
    if (error.code != 4 || error.line != line || error.column != column) {
      ++differences;
      ADD_FAILURE() << "round " << round << ": " << shown(leftOver) << " gave code " << error.code << " at "
                    << error.line << "," << error.column << ", expected 4 at " << line << "," << column;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(ExpressionTest, TextsEndingInsideATokenAreReadNoFurtherThanTheirEnd) {
  struct Case {
    std::string_view text;
    int32_t code, column;
  } cases[] = {
      {"5 /* open", 0, 0}, {"5 /* open *", 0, 0}, {"5 /*", 0, 0}, {"5 /", 3, 4}, {"5 //", 0, 0},
      {"12", 0, 0}, {"0x", 0, 0}, {"0x1f", 0, 0}, {"7l", 0, 0}, {"\"abc", 3, 1}, {"5 \"ab", 4, 3},
      {"5 \"ab\\", 4, 3}, {"5 \"", 4, 3}, {"(", 3, 2}, {"name", 3, 1}, {"5 name", 4, 3},
  };
  for (const Case& c : cases) {
    ExprError error{};
    evaluate(c.text, error);
    EXPECT_EQ(error.code, c.code) << shown(c.text);
    if (c.code != 0) {
      EXPECT_EQ(error.column, c.column) << shown(c.text);
    }
  }
  // Every prefix of a text holding each kind of token ends inside one of them;
  // only the prefixes that end right after the closing parenthesis are whole.
  std::string_view full = "(0x1Fl + /* x ** */ 12L - // t\r\n 3 / 2) \"ab\\c\" $";
  std::size_t close = full.find(')');
  for (std::size_t length = 0; length <= full.size(); ++length) {
    ExprError error{};
    int32_t value = evaluate(full.substr(0, length), error);
    bool whole = length > close && length <= full.find('"');
    EXPECT_EQ(error.code == 0, whole) << length << " code " << error.code;
    if (whole) {
      EXPECT_EQ(value, 42) << length;
    }
  }
}

}  // namespace
