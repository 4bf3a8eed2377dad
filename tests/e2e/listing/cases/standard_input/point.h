/* Holds two longs, 8 bytes in all where a long is 4. */
typedef struct _POINT {
    long x;
    long y;
} POINT;
