/* A raw header: its own constants and macros, and comments everywhere. */
#define CCHMAXNAME 13
#define ELEMENTS(a, b) ((a) * (b))
#define FIELD(type, name) type name;
typedef struct _FILEINFO {
    /* a comment on its own line inside a body */
    CHAR achName[CCHMAXNAME]; // a comment behind a member
    ULONG aulSlots[ELEMENTS(2, 4)];
    FIELD(USHORT, usFlags)
} FILEINFO;
