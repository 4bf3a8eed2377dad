/* uses.h: needs prereq.h first. */
struct user {
  char c;
  PAIR p;
};
