/* Joined declarators share only the base type: CHAR *psz, ach[4] gives one pointer and one array
   of characters. */
#define COUNT_OF_X (4)
typedef ULONG COUNT, *PCOUNT;
typedef struct _LISTS {
    long a, b, c;
    USHORT x : 4, y : 12;
    CHAR *psz, ach[4];
    CHAR g[2][3], h;
    CHAR u[COUNT_OF_X], v[COUNT_OF_X];
    COUNT cItems;
    PCOUNT pc;
    ULONG (*pfn)(ULONG a, ULONG b);
} LISTS;
