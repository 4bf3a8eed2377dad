/* Points of the plane. */
typedef unsigned long ULONG;

typedef struct _POINT {
    long x;
    long y;
} POINT;
