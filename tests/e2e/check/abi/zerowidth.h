/* An unnamed bit-field of width 0 and of a wider type than the run before it. */
struct Z {
  int a : 3;
  long long : 0;
};
