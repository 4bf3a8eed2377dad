/* notcheckable.h: structures the check cannot compare: one C never sees and
   one whose alignment the header sets */
#if 0
struct _GHOST {
   ULONG ulGone;
};
#endif

struct _ALIGNED {
   ULONG ulValue;
} __attribute__((aligned(4)));

struct _FINE {
   UCHAR b;
};
