/* The typedef only adds names: POINT and struct _POINT are the same type. */
struct _POINT {
   LONG x;
   LONG y;
};
typedef struct _POINT POINT, *PPOINT;
