// Constant-expression evaluator (stand-in).
#include "declarators/declarators.h"

int32_t evaluateExpression(const char* text, ExprError& error) {
  (void)text;
  error.code = 3;
  error.line = 1;
  error.column = 1;
  return 0;
}
