/* Each typedef carries its own body and names the type in one step, whether struct, union or enum. */
typedef struct _RECT {
   LONG xLeft;
   LONG yTop;
} RECT, *PRECT;
typedef struct _SIZE{
   SHORT cx;
   SHORT cy;
} SIZEL;
typedef struct {
   UCHAR r;
   UCHAR g;
} RGB2;
typedef struct _LATE
#define LATE_DEFINED 1

{
   ULONG ul;
} LATE;
typedef union _VALUE {
   ULONG ul;
   /* With a 4-byte ULONG, these eight bytes set the size of the union. */
   UCHAR ab[8];
   USHORT us;
} VALUE;
typedef enum _COLOR {
   RED,
   GREEN
} COLOR;
