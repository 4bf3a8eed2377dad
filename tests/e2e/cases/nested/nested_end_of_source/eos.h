struct _OUTER {
   UCHAR before;
   struct _IN {
      ULONG a;
