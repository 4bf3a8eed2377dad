/* differences.h: layouts in which the packed model of vx and a C compiler
   disagree, each on purpose */
typedef CHAR NAME8[8];

typedef struct _SAMPLE {
   float fValue;
   ULONG ulAfterFloat;
} SAMPLE;

typedef struct _WIDE {
   ULONG fLow  : 20;
   ULONG fHigh : 20;
   ULONG ulAfterBits;
} WIDE;

typedef struct _FLAGS {
   USHORT fFlag : 3;
   ULONG  ulAfterFlag;
} FLAGS;

typedef struct _LABEL {
   NAME8 szLabel;
   ULONG ulAfterName;
} LABEL;
