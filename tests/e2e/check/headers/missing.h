/* missing.h: structures vx writes no record for (one on a single line, one
   whose only member it cannot read), next to ones it writes; and two names
   that vx cuts to the same 32 characters. */
struct P { LONG x; LONG y; };
struct _A {
   ULONG ulA;
};
struct _B {
   ULONG ulB;
   struct {
      USHORT usLow;
      USHORT usHigh;
   } parts;
};
struct _E {
   signed char chE;
};
struct _A_NAME_LONGER_THAN_VX_KEEPS_FIRST {
   ULONG ulFirst;
};
struct _A_NAME_LONGER_THAN_VX_KEEPS_SECOND {
   USHORT usSecond;
   UCHAR bSecond;
};
