/* layout.h, first version */
typedef unsigned short WORD;

typedef struct _POINT {
   LONG x;
   LONG y;
} POINT, *PPOINT;

/* Packed, the 2-byte wKind puts cb at 2 and ptOrigin at 6. */
typedef struct _RECORD {
   WORD  wKind;
   ULONG cb;
   POINT ptOrigin;
} RECORD;
