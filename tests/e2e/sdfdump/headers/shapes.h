/* shapes.h: one of each form of record the C checks spell differently */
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

struct _ENTRY {
   ULONG ulA, ulB;
   POINT pt;
   struct _TAG {
      ULONG v;
   } tagged;
   union {
      ULONG ulFlags;
      UCHAR abFlags[4];
   } flags;
   struct {
      USHORT w;
   } aIn[2];
   FDATE date;
};
