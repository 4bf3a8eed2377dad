/* Dimensions as the compiler computes them: several as their product,
   constants vx cannot evaluate, and a flexible array as 0 elements. */
#define ROWS 2
enum { COLUMNS = 3, DEPTH = 1 << 2 };
typedef struct _GRID {
    char cells[ROWS][COLUMNS];
    short plane[DEPTH][2][COLUMNS];
    unsigned char bits[16U];
    long words[sizeof(void *) > 4 ? 2 : 3];
    char scheme[sizeof("://")];
    int shifted[1 << 3 >> 1];
    unsigned long count;
    unsigned char data[];
} GRID;
