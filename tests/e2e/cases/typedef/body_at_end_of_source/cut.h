typedef struct _CUT {
   ULONG a;
   ULONG b;
