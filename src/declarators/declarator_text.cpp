// Declarator text operations (stand-in).
#include "declarators/declarators.h"

void copyWord(char (&destination)[kWordBytes], const char* source) {
  (void)source;
  destination[0] = '\0';
}
int32_t countPointerStars(char* text) { (void)text; return 0; }
int isPointerDeclarator(char* text) { (void)text; return 0; }
int isFarQualifier(const char* text) { (void)text; return 0; }
