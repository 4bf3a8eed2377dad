/* equal.h: every way the check finds a structure in C (tag, typedef name of an
   untagged structure, typedef copy, nested aggregate by tag, by declarator and
   without a name), all laid out as C lays them out */
typedef struct _POINT {
   LONG x;
   LONG y;
} POINT, *PPOINT;

typedef struct {
   USHORT day   : 5;
   USHORT month : 4;
   USHORT year  : 7;
} FDATE;

typedef union _VALUE {
   ULONG  ul;
   USHORT aus[2];
   CHAR   *psz;
} VALUE;

typedef struct _POINT POINTCOPY;

struct _NODE {
   struct _NODE far *pNext;
   struct _INNER {
      UCHAR b;
   } inner;
   union {
      ULONG ulFlags;
      UCHAR abFlags[4];
   } flags;
   FDATE date;
   VOID (*pfnNotify)(ULONG);
   union {
      ULONG ulAny;
      USHORT usAny;
   };
};

typedef struct _LONGBITS {
   ULONG fAFlagWhoseNameRunsPastThirtyTwoCharacters : 1;
   ULONG fAnotherFlagWhoseNameRunsPast32 : 3;
   ULONG ulRest : 28;
} LONGBITS;
