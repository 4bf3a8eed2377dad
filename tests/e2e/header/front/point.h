/* Two ULONG coordinates, x first; ULONG has to be known before this is read. */
struct _POINT {
    ULONG x;
    ULONG y;
};
