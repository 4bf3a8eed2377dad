/* base.h: the types that uses.h takes as given */
typedef ULONG HANDLE_ID;
typedef USHORT PORT_NUMBER;
