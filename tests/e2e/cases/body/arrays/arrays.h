/* Dimensions are written as products, sizeof expressions, hex numbers and macros; 2 * 4 gives aul
   eight elements. */
struct _POINT {
   LONG x;
   LONG y;
};

struct _ARRAYS {
   ULONG  aul[2 * 4];
   USHORT aus[sizeof(ULONG)];
   CHAR   ach[(sizeof(USHORT)+1)];
   UCHAR  ab[0x10];
   CHAR   grid[2][3];
   _POINT apt[3];
   UCHAR  unknown[MAX_PATH];
   UCHAR  empty[];
   UCHAR  none[0];
};
