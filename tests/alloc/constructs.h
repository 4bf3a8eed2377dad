/* Declares a spread of C type forms, from function typedefs to nested untagged aggregates; Twice
   is the sole function with a body. Order matters: _NODE holds POINT and VALUE by value, so both
   are completed above it. */
#define MAXNAME 16
typedef unsigned long ULONG32;
typedef ULONG *PULONG32, FAR *LPULONG32;
typedef char NAME[MAXNAME + sizeof(ULONG)];
typedef VOID (* _System PFNHOOK)(ULONG, PVOID);
typedef ULONG (APIENTRY FNFILTER)(PVOID);
/* A pointer to a still incomplete struct is enough here; the body follows later. */
typedef struct _NODE *PNODE;
extern ULONG APIENTRY Lookup(PSZ name,
                             PULONG value);
ULONG Prototype(ULONG a);
_Inline ULONG Twice(ULONG a)
{
   return a + a;
}
enum _COLOR { RED, GREEN };
struct _POINT {
   LONG x;
   LONG y;
};
typedef struct _POINT POINT, *PPOINT;
typedef union _VALUE {
   ULONG  number;
   CHAR   text[8];
   PVOID  pointer;
} VALUE;
struct _NODE {
   struct _NODE *next;
   POINT         where;
   struct _POINT corner[2];
   VALUE         value;
   /* 3 + 5 = 8 bits, so both fields fit in one USHORT. */
   USHORT        flags : 3,
                 kind  : 5;
   ULONG         wide  : 12;
   unsigned      rest;
   unsigned      count[4];
   UCHAR FAR    *bytes;
   PFNHOOK       hook;
   ULONG         (*filter)(PVOID);
   enum _COLOR   color;
   struct {
      SHORT  a;
      union {
         CHAR   b;
         ULONG  c;
      } inner;
   } outer;
   union _ALT
   {
      ULONG  d;
      USHORT e;
   } alt;
};
typedef struct _NODE NODE, *NODEPTR;
typedef struct {
   ULONG id;
} ANONYMOUS, *PANONYMOUS;
struct _LATE
{
   POINT p;
};
