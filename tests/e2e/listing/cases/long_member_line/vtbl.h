/* Pairs two function pointers, one taking a single ULONG and the other fourteen, with a closing
   USHORT. */
typedef struct _VTBL {
    ULONG (*pfnShort)(ULONG a);
    /* With its indent this line runs to 399 characters, past the 298 vx reads of a member line. */
    ULONG (*pfnLong)(ULONG ulParameterNumber00, ULONG ulParameterNumber01, ULONG ulParameterNumber02, ULONG ulParameterNumber03, ULONG ulParameterNumber04, ULONG ulParameterNumber05, ULONG ulParameterNumber06, ULONG ulParameterNumber07, ULONG ulParameterNumber08, ULONG ulParameterNumber09, ULONG ulParameterNumber10, ULONG ulParameterNumber11, ULONG ulParameterNumber12, ULONG ulParameterNumber13);
    USHORT usLast;
} VTBL;
