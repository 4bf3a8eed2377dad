/* A system header: found through -isystem sysdir. */
typedef struct _BASE_ID {
    ULONG aulId[2];
} BASE_ID;

struct _BASE_OTHER {
    USHORT usOther;
};
