/* layout.h, second version: WORD widened, a member inserted into _POINT */
typedef unsigned long WORD;

typedef struct _POINT {
   LONG x;
   LONG z;
   LONG y;
} POINT, *PPOINT;

typedef struct _RECORD {
   WORD  wKind;
   ULONG cb;
   POINT ptOrigin;
} RECORD;
