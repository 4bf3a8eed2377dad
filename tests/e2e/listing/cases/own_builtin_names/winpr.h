/* A header that gives one of vx's built-in names a meaning of its own (int
   where the prelude has long) is read without the prelude. */
typedef int LONG;
typedef unsigned char BYTE;
typedef struct _PAIR {
    LONG value;
    BYTE flags;
} PAIR;
