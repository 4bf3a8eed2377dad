/* A record of one pointer, which leads to a ULONG and not to another _STOP. */
struct _STOP {
    ULONG *pNext
};
