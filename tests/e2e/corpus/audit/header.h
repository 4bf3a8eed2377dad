/*
 * Small records mix narrow and wide members, so their padding depends on alignment: with a 4-byte
 * aligned int, second in shifted starts at offset 4.
 */
#include "inner.h"

typedef struct pair {
  char tag;
  short value;
} PAIR;

union either {
  char byte;
  long word;
};

struct flags {
  unsigned int low : 3;
  unsigned int high : 5;
  char after;
};

struct shifted {
  char first;
  int second;
};

struct grown {
  int only;
};

struct renamed {
  int present;
};

struct flexible {
  int count;
  /* The flexible array adds no elements to sizeof, so storage for data must be allocated on top. */
  char data[];
};

struct holder {
  char lead;
  struct {
    short a;
    int b;
  } inside;
  struct {
    char c;
  } several[2];
};
