/* Registers: a dimension no header defines, and a member without its ';'. */
struct _REGS {
    ULONG ulMode;
    ULONG aulBank[BANK_COUNT];
    char *pszName
};
