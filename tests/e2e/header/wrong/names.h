/* With --16 vx makes PSZ 2 bytes, where C keeps a 4-byte pointer. */
typedef unsigned long ULONG;
typedef char *PSZ;
struct _NAMED {
    PSZ pszName;
    ULONG ulId;
};
