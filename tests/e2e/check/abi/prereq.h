/* prereq.h: what uses.h takes as given (given to the check as -include prereq.h). */
typedef struct {
  short a;
  int b;
} PAIR;
