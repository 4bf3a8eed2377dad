/* Word order and an optional int do not change a type: signed x is an int, short int si a short. */
typedef signed char INT8;
typedef signed short int INT16;
typedef struct _INTS {
    signed char c;
    signed short s;
    signed int i;
    signed long l;
    signed x;
    short int si;
    long int li;
    unsigned short int usi;
    INT8 i8;
    INT16 i16;
} INTS;
