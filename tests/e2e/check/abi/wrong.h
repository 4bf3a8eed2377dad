/* Files that part from the target's layout: a padding member over a member,
   a gap too short, no padding at the end, the packed layout itself. */
struct over {
  char c;
  short s;
  int i;
};
struct short_gap {
  char c;
  int i;
};
struct no_tail {
  int i;
  char c;
};
struct packed_only {
  char c;
  double d;
};
