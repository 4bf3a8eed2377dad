/* The audit in the abi layout: the header as it is, its own packing kept. */
struct gaps {
  char c;
  int i;
};
#pragma pack(push, 2)
struct packed2 {
  char c;
  int i;
};
#pragma pack(pop)
struct wrong_tail {
  int i;
  char c;
};
