/* L2 is embedded by value as the last member, so c2 is reached as l1.l2.c2. */
struct L1 {
   UCHAR c1;
   struct L2 {
   UCHAR c2;
   } l2;
} l1;
