/* Names C takes besides letters, digits and '_': '$' and UTF-8 letters. */
struct a$b {
  int x$y;
  char c;
};
struct café {
  short naïve;
  int größe;
};
/* A bit-field whose name the listing cuts so that its width fits in vx's 32 characters. */
struct long_bits {
  unsigned int RaiseExceptionOnInvalidHandleReference : 1;
  unsigned int rest : 31;
};
