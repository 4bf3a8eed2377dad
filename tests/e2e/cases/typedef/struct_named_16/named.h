/* Typedefs name structs defined earlier, later or not at all here; PNODE can precede _NODE because
   a pointer accepts an incomplete type. */
struct _POINT {
   LONG x;
   LONG y;
};
typedef struct _POINT POINT, *PPOINT;
typedef struct _POINT FAR *LPPOINT;
typedef struct _POINT PT1 , PT2 ;
typedef struct _NODE *PNODE;
typedef struct _NODE **PPNODE;
typedef struct _OTHER OTHER;
typedef struct ULONG *PUL;
typedef struct USHORT US2;
typedef union _CELL *PCELL;
struct _EMPTY {
};
typedef struct _EMPTY EMPTY;
struct _NODE {
   PNODE pNext;
   POINT pt;
   PPOINT ppt;
};
