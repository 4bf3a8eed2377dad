/* A header that includes a file whose read fails (a read of /proc/self/mem ends in an error). */
#include "/proc/self/mem"
struct after {
  int a;
};
