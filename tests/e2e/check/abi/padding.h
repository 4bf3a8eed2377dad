/* The target's gaps: before aligned members, at the end up to sizeof, a union
   rounded up to its alignment, arrays of records with their tail padding, a
   nested record, and the header's own packing and alignment. */
struct gaps {
  char c;
  int i;
  short s;
};
union rounded {
  char bytes[5];
  int word;
};
struct holder {
  char tag;
  struct gaps inner[2];
  union rounded u;
  double d;
  long long q;
};
#pragma pack(push, 2)
struct packed2 {
  char c;
  int i;
};
#pragma pack(pop)
struct wide {
  char c;
} __attribute__((aligned(8)));
struct uses_wide {
  char c;
  struct wide w;
  _Alignas(16) int i;
};
