// Constant-expression evaluator: a lexer driven by a table of handlers indexed
// by the character code, and a precedence-climbing parser that computes while
// it parses. The text is only read; nothing is allocated; all state lives in
// the frame of one evaluateExpression call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "declarators/declarators.h"
#include "text/text.h"

namespace {

// Token kinds. Skip is internal to the lexer and never reaches the parser.
enum ExprTokenKind : int32_t { kSkip = -1, kBad = 0, kNumber = 1, kName = 2, kEnd = 3, kOperator = 4 };

// Operator codes of Operator tokens. kOpOther stands for every operator
// character that no expression accepts (!, #, %, &, ', and the others).
enum ExprOperator : int32_t {
  kOpOther = 4,
  kOpOpen = 5,
  kOpClose = 6,
  kOpDivide = 7,
  kOpMultiply = 8,
  kOpPlus = 9,
  kOpMinus = 10,
  kOpOpenBracket = 11,
  kOpCloseBracket = 12,
};

// Error codes of ExprError.
enum ExprErrorCode : int32_t { kNoError = 0, kCloseMissing = 2, kOperandExpected = 3, kTextLeftOver = 4, kBadDivision = 5 };

inline constexpr int32_t kCarriageReturn = 13;
inline constexpr int32_t kEndOfText = 26;  // what nextChar gives once the text is used up; Ctrl-Z in the text
inline constexpr int kTableCodes = 127;    // codes 0..126 have an entry; 127..255 are Bad

// Nesting of parentheses and unary signs beyond this ends the evaluation with
// "operand expected", so that a pathological text cannot exhaust the stack.
inline constexpr int32_t kMaxNesting = 1000;

struct ExprLexer {
  const char* text;
  const char* cursor;     // next character to read
  std::size_t remaining;  // characters still to read, the terminating NUL included
  int32_t current;        // look-ahead character, read but not yet part of a token
  int32_t line;
  int32_t column;         // column of current in its line
  int32_t tokenColumn;    // column of the first character of the current token
  int32_t tokenKind;
  int32_t op;
  int32_t value;
};

struct ExprEvaluator {
  ExprLexer lexer;
  ExprError* error;
  int32_t nesting;  // parseOperand calls now active
};

using ExprHandler = int32_t (*)(ExprLexer&);

// Reads one character (0..255) and advances; once the text and its NUL are
// used up it gives 26 for ever and changes nothing.
int32_t nextChar(ExprLexer& lexer) {
  if (lexer.remaining == 0) return kEndOfText;
  auto code = static_cast<unsigned char>(*lexer.cursor);
  ++lexer.cursor;
  --lexer.remaining;
  ++lexer.column;
  return code;
}

// NUL or 26: the End token. Nothing is consumed, so End repeats for ever.
int32_t lexEnd(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  return kEnd;
}

// A character that begins no token: consumed, kind Bad.
int32_t lexBad(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  lexer.current = nextChar(lexer);
  return kBad;
}

// Space, tab or LF: consumes it and the spaces and tabs after it. LF counts no line.
int32_t lexBlank(ExprLexer& lexer) {
  int32_t code = nextChar(lexer);
  while (code == ' ' || code == '\t') code = nextChar(lexer);
  lexer.current = code;
  return kSkip;
}

// CR: counts a line for it and for every further CR of the run of CR and LF
// that follows; the next character starts the new line in column 1.
int32_t lexLineBreak(ExprLexer& lexer) {
  ++lexer.line;
  int32_t code = nextChar(lexer);
  while (code == kCarriageReturn || code == '\n') {
    if (code == kCarriageReturn) ++lexer.line;
    code = nextChar(lexer);
  }
  lexer.current = code;
  lexer.column = 1;
  return kSkip;
}

// An operator character with code Op: consumed, kind Operator.
template <int32_t Op>
int32_t lexOperator(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  lexer.op = Op;
  lexer.current = nextChar(lexer);
  return kOperator;
}

// Body of a line comment, after its "//": read up to a CR (left as current,
// so that its line is counted) or the end of the text.
int32_t skipLineComment(ExprLexer& lexer) {
  int32_t code = nextChar(lexer);
  while (code != kCarriageReturn && code != kEndOfText) code = nextChar(lexer);
  lexer.current = code;
  return kSkip;
}

// Body of a block comment, after its "/*": read up to a run of '*' closed by
// '/', counting the lines of its CRs; at the end of the text current is 26.
int32_t skipBlockComment(ExprLexer& lexer) {
  int32_t code = nextChar(lexer);
  for (;;) {
    if (code == kEndOfText) break;
    if (code == kCarriageReturn) {
      lexLineBreak(lexer);
      code = lexer.current;
      continue;
    }
    if (code != '*') {
      code = nextChar(lexer);
      continue;
    }
    while (code == '*') code = nextChar(lexer);
    if (code == '/') {
      code = nextChar(lexer);
      break;
    }
  }
  lexer.current = code;
  return kSkip;
}

// '/': a line comment, a block comment (both Skip) or the division operator.
int32_t lexSlash(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  int32_t code = nextChar(lexer);
  if (code == '/') return skipLineComment(lexer);
  if (code == '*') return skipBlockComment(lexer);
  lexer.current = code;
  lexer.op = kOpDivide;
  return kOperator;
}

// Value of a hexadecimal digit, or -1 for any other character.
int32_t hexDigitValue(int32_t code) {
  if (code >= '0' && code <= '9') return code - '0';
  if (code >= 'a' && code <= 'f') return code - 'a' + 10;
  if (code >= 'A' && code <= 'F') return code - 'A' + 10;
  return -1;
}

// A number: decimal digits, or "0x" and hexadecimal digits, then at most one
// 'L' or 'l'. The value wraps at 32 bits. Kind Number, value in lexer.value.
int32_t lexNumber(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  int32_t first = lexer.current;
  uint32_t value = static_cast<uint32_t>(first - '0');
  int32_t code = nextChar(lexer);
  if (first == '0' && code == 'x') {
    code = nextChar(lexer);
    for (int32_t digit = hexDigitValue(code); digit >= 0; digit = hexDigitValue(code)) {
      value = value * 16u + static_cast<uint32_t>(digit);
      code = nextChar(lexer);
    }
  } else {
    while (code >= '0' && code <= '9') {
      value = value * 10u + static_cast<uint32_t>(code - '0');
      code = nextChar(lexer);
    }
  }
  if (code == 'L' || code == 'l') code = nextChar(lexer);
  lexer.current = code;
  lexer.value = static_cast<int32_t>(value);
  return kNumber;
}

// Characters that continue a name: letters, digits, '_' and '.'.
constexpr std::array<bool, kTableCodes> makeNameFlags() {
  std::array<bool, kTableCodes> flags{};
  for (int code = 'A'; code <= 'Z'; ++code) flags[code] = true;
  for (int code = 'a'; code <= 'z'; ++code) flags[code] = true;
  for (int code = '0'; code <= '9'; ++code) flags[code] = true;
  flags['_'] = true;
  flags['.'] = true;
  return flags;
}
constexpr std::array<bool, kTableCodes> kNameFlags = makeNameFlags();

// A name: its first character and every name character after it. Kind Name.
int32_t lexName(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  int32_t code = nextChar(lexer);
  while (code < kTableCodes && kNameFlags[code]) code = nextChar(lexer);
  lexer.current = code;
  return kName;
}

// A string literal: from its '"' up to the next '"' or '\\' (consumed) or the
// end of the text. There are no escapes. Kind Name.
int32_t lexString(ExprLexer& lexer) {
  lexer.tokenColumn = lexer.column;
  int32_t code = nextChar(lexer);
  while (code != '"' && code != '\\' && code != kEndOfText) code = nextChar(lexer);
  if (code != kEndOfText) code = nextChar(lexer);
  lexer.current = code;
  return kName;
}

// The handler of every character code below 127.
constexpr std::array<ExprHandler, kTableCodes> makeHandlers() {
  std::array<ExprHandler, kTableCodes> handlers{};
  for (int code = 0; code < kTableCodes; ++code) handlers[code] = lexBad;
  handlers[0] = lexEnd;
  handlers[kEndOfText] = lexEnd;
  handlers['\t'] = lexBlank;
  handlers['\n'] = lexBlank;
  handlers[' '] = lexBlank;
  handlers[kCarriageReturn] = lexLineBreak;
  handlers['"'] = lexString;
  for (int code = '0'; code <= '9'; ++code) handlers[code] = lexNumber;
  for (int code = 'A'; code <= 'Z'; ++code) handlers[code] = lexName;
  for (int code = 'a'; code <= 'z'; ++code) handlers[code] = lexName;
  handlers['_'] = lexName;
  handlers['.'] = lexName;
  handlers['/'] = lexSlash;
  handlers['('] = lexOperator<kOpOpen>;
  handlers[')'] = lexOperator<kOpClose>;
  handlers['*'] = lexOperator<kOpMultiply>;
  handlers['+'] = lexOperator<kOpPlus>;
  handlers['-'] = lexOperator<kOpMinus>;
  handlers['['] = lexOperator<kOpOpenBracket>;
  handlers[']'] = lexOperator<kOpCloseBracket>;
  for (const char* other = "!#%&',:;<=>?\\^{|}~"; *other != '\0'; ++other) {
    handlers[static_cast<unsigned char>(*other)] = lexOperator<kOpOther>;
  }
  return handlers;
}
constexpr std::array<ExprHandler, kTableCodes> kHandlers = makeHandlers();

// Sets the lexer at the start of text, with a CR as look-ahead so that the
// first token request opens line 1.
void startLexer(ExprLexer& lexer, const char* text) {
  lexer.text = text;
  lexer.cursor = text;
  lexer.remaining = std::strlen(text) + 1;
  lexer.current = kCarriageReturn;
  lexer.line = 0;
  lexer.column = 0;
  lexer.tokenColumn = 0;
  lexer.tokenKind = kBad;
  lexer.op = 0;
  lexer.value = 0;
}

// Advances to the next token, passing over blanks, line breaks and comments;
// returns its kind, also kept in tokenKind.
int32_t nextToken(ExprLexer& lexer) {
  int32_t kind = kSkip;
  while (kind == kSkip) {
    ExprHandler handler = lexer.current < kTableCodes ? kHandlers[lexer.current] : lexBad;
    kind = handler(lexer);
  }
  lexer.tokenKind = kind;
  return kind;
}

// Fills the error record with code at the given position.
void recordErrorAt(ExprEvaluator& evaluator, int32_t code, int32_t line, int32_t column) {
  evaluator.error->line = line;
  evaluator.error->column = column;
  evaluator.error->code = code;
}

// Fills the error record with code at the current token.
void recordError(ExprEvaluator& evaluator, int32_t code) {
  recordErrorAt(evaluator, code, evaluator.lexer.line, evaluator.lexer.tokenColumn);
}

// 1 once an error has been recorded: from then on nothing more is read.
int failed(const ExprEvaluator& evaluator) { return evaluator.error->code != kNoError; }

// 1 when the current token is the operator op.
int atOperator(const ExprEvaluator& evaluator, int32_t op) {
  return evaluator.lexer.tokenKind == kOperator && evaluator.lexer.op == op;
}

// Precedence of the current token as an infix operator, 0 when it is none.
int32_t infixPrecedence(const ExprEvaluator& evaluator) {
  if (evaluator.lexer.tokenKind != kOperator) return 0;
  switch (evaluator.lexer.op) {
    case kOpMultiply:
    case kOpDivide:
      return 3;
    case kOpPlus:
    case kOpMinus:
      return 2;
    default:
      return 0;
  }
}

int32_t parseExpression(ExprEvaluator& evaluator, int32_t minimumPrecedence);
int32_t parseOperand(ExprEvaluator& evaluator);

// A number, a parenthesised expression, or an operand under unary + or -;
// anything else records "operand expected" at the current token.
int32_t parseOperandAt(ExprEvaluator& evaluator) {
  ExprLexer& lexer = evaluator.lexer;
  if (lexer.tokenKind == kNumber) {
    int32_t value = lexer.value;
    nextToken(lexer);
    return value;
  }
  if (atOperator(evaluator, kOpOpen)) {
    nextToken(lexer);
    int32_t value = parseExpression(evaluator, 1);
    if (failed(evaluator)) return value;
    if (!atOperator(evaluator, kOpClose)) {
      recordError(evaluator, kCloseMissing);
      return value;
    }
    nextToken(lexer);
    return value;
  }
  if (atOperator(evaluator, kOpPlus) || atOperator(evaluator, kOpMinus)) {
    int negate = lexer.op == kOpMinus;
    nextToken(lexer);
    int32_t value = parseOperand(evaluator);
    if (negate) value = static_cast<int32_t>(0u - static_cast<uint32_t>(value));
    return value;
  }
  recordError(evaluator, kOperandExpected);
  return 0;
}

// One operand (see parseOperandAt), refused with "operand expected" once the
// nesting of parentheses and unary signs passes kMaxNesting.
int32_t parseOperand(ExprEvaluator& evaluator) {
  if (evaluator.nesting >= kMaxNesting) {
    recordError(evaluator, kOperandExpected);
    return 0;
  }
  ++evaluator.nesting;
  int32_t value = parseOperandAt(evaluator);
  --evaluator.nesting;
  return value;
}

// left op right in 32-bit two's complement; a division by zero or of the
// lowest value by -1 records code 5 at the right operand's position instead.
int32_t applyOperator(ExprEvaluator& evaluator, int32_t op, int32_t left, int32_t right, int32_t rightLine,
                      int32_t rightColumn) {
  auto a = static_cast<uint32_t>(left);
  auto b = static_cast<uint32_t>(right);
  switch (op) {
    case kOpPlus:
      return static_cast<int32_t>(a + b);
    case kOpMinus:
      return static_cast<int32_t>(a - b);
    case kOpMultiply:
      return static_cast<int32_t>(a * b);
    default:
      break;
  }
  if (right == 0 || (left == INT32_MIN && right == -1)) {
    recordErrorAt(evaluator, kBadDivision, rightLine, rightColumn);
    return 0;
  }
  return left / right;
}

// Precedence climbing: an operand, then every infix operator of at least the
// minimum precedence with its right operand parsed one level above it.
int32_t parseExpression(ExprEvaluator& evaluator, int32_t minimumPrecedence) {
  ExprLexer& lexer = evaluator.lexer;
  int32_t left = parseOperand(evaluator);
  if (failed(evaluator)) return left;
  for (;;) {
    int32_t precedence = infixPrecedence(evaluator);
    if (precedence == 0 || precedence < minimumPrecedence) break;
    int32_t op = lexer.op;
    nextToken(lexer);
    int32_t rightLine = lexer.line;
    int32_t rightColumn = lexer.tokenColumn;
    int32_t right = parseExpression(evaluator, precedence + 1);
    if (failed(evaluator)) break;
    left = applyOperator(evaluator, op, left, right, rightLine, rightColumn);
    if (failed(evaluator)) break;
  }
  return left;
}

// 1 when text is a run of one to nine decimal digits and nothing else (the
// dimension most headers write), its value in *value: what the parser would
// give for it, without the lexer.
int plainDecimal(const char* text, int32_t* value) {
  int32_t number = 0;
  int count = readPlainDigits(text, &number);
  if (count == 0 || text[count] != '\0') return 0;
  *value = number;
  return 1;
}

}  // namespace

int32_t evaluateExpression(const char* text, ExprError& error) {
  error.code = kNoError;
  int32_t plain = 0;
  if (plainDecimal(text, &plain)) return plain;
  ExprEvaluator evaluator{};
  evaluator.error = &error;
  startLexer(evaluator.lexer, text);
  nextToken(evaluator.lexer);
  int32_t value = parseExpression(evaluator, 1);
  if (!failed(evaluator) && evaluator.lexer.tokenKind != kEnd) recordError(evaluator, kTextLeftOver);
  return value;
}
