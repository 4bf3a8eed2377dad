/* A record the header aligns, which the packed layout cannot compare, and the
   records nested in it, which it can. */
struct holder {
  char kind;
  union {
    int word;
    char bytes[4];
  } value;
  struct {
    short low;
    short high;
  } pair;
} __attribute__((aligned(8)));
