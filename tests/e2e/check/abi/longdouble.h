/* A long double of 12 bytes, held by another record. */
struct T1 {
  long double x;
};
struct T2 {
  struct T1 a;
};
