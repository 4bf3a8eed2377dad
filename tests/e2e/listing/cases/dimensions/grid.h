#define ROWS 3
typedef struct _GRID {
    char g[2][3];
    ULONG aul[2][ROWS][4];
    USHORT aus[ROWS + 1];
} GRID;
