/* Bit-fields as the target lays them out: System V on Linux, Microsoft units
   on mingw; a run across units, a signed one, an unnamed one of width 0. */
struct flags {
  char c;
  unsigned int a : 3;
  signed int b : 4;
  unsigned short w : 9;
  int : 0;
  unsigned char last : 2;
};
