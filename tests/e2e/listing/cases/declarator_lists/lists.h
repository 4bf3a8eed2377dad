typedef ULONG COUNT, *PCOUNT;
typedef struct _LISTS {
    long a, b, c;
    USHORT x : 4, y : 12;
    CHAR *psz, ach[4];
    COUNT cItems;
    PCOUNT pc;
    ULONG (*pfn)(ULONG a, ULONG b);
} LISTS;
