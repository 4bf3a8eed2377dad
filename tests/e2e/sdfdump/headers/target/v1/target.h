/* target.h, the target's layout as the listing writes it */
typedef double __vx_int64;
typedef long __vx_float32;
typedef __vx_int64 LONGLONG;

typedef struct _GUID {
   ULONG  Data1;
   USHORT Data2;
   USHORT Data3;
   UCHAR  Data4[8];
} GUID;

typedef struct _TARGET {
   CHAR     cTag;
   UCHAR    __vx_pad1[7];
   LONGLONG llValue;
   __vx_float32 fValue;
   long     lLow : 4, lHigh : 28;
   GUID     guid;
   SHORT    sCount;
   UCHAR    __vx_pad2[6];
} TARGET;
