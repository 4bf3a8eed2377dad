/* A union of one unnamed bit-field of width 0: empty (0 bytes) on Linux, 1 byte on mingw. */
union U {
  unsigned short : 0;
};
struct H {
  union U u;
  int x;
};
