/* names.h: structures whose names the definition file alone does not tell for sure */
typedef struct _PAIR {
   ULONG a;
   ULONG b;
} PAIR;

typedef struct _TWIN {
   ULONG a;
   ULONG b;
} TWIN;

struct __attribute__ ((aligned(1))) _MARKED {
   ULONG c;
};

struct _A_TAG_WHOSE_NAME_RUNS_PAST_THIRTY_TWO {
   UCHAR b;
   ULONG ulAMemberWhoseNameRunsPastThirtyTwo;
};

/* A union of bit-fields over one unit: still a union to C. */
union _BITS {
   USHORT fWhole : 16;
   USHORT fLow   : 8;
};
