/* Written for vx as it is: DWORD is no name vx knows. */
struct _RAW {
    ULONG ulFirst;
    DWORD dwSecond;
};
