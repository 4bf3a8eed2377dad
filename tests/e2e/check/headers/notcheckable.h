/* notcheckable.h: structures the check cannot compare: one C never sees, one
   whose alignment the header sets, and one C rejects */
#if 0
struct _GHOST {
   ULONG ulGone;
};
#endif

struct _ALIGNED {
   ULONG ulValue;
} __attribute__((aligned(4)));

struct _BROKEN {
   NOSUCHTYPE x;
   ULONG ulAfter;
};

struct _FINE {
   UCHAR b;
};
