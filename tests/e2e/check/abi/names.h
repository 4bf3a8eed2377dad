/* Names C takes besides letters, digits and '_': '$' and UTF-8 letters. */
struct a$b {
  int x$y;
  char c;
};
struct café {
  short naïve;
  int größe;
};
