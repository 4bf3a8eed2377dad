/* One declaration creates the struct, its name POINT and the pointer type PPOINT. */
typedef struct _POINT {
   LONG x;
   LONG y;
} POINT, *PPOINT;
