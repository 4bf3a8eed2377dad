/* dropped.h: layouts vx gets wrong: a member it cannot read, joined
   declarators, and a dropped member behind a documented difference */
typedef struct _RECORD {
   ULONG ulKind;
   signed char chDelta;
   ULONG ulNext;
} RECORD;

typedef struct _PAIR {
   ULONG ulLow, ulHigh;
   USHORT usTag;
} PAIR;

typedef struct _MIXED {
   float fScale;
   signed char chDelta;
   ULONG ulNext;
} MIXED;
