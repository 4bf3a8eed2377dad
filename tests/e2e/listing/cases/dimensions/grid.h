#define ROWS 3
typedef struct _GRID {
    char g[2][3];
    ULONG aul[2][ROWS][4];
    USHORT aus[ROWS + 1];
} GRID;
static int cell(int (*a)[3], int i, int j) {
    return a[i][j];
}
