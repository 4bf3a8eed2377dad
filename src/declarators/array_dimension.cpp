// Array dimension evaluation (stand-in).
#include "declarators/declarators.h"

int32_t evaluateArrayDimension(char* text) { (void)text; return 1; }
