/* Every member form that the decoder reads, for the decode test. */
typedef unsigned long ULONG2;
typedef ULONG2 COUNT;
/* COUNT2 reaches unsigned long in three steps, through COUNT and ULONG2. */
typedef COUNT COUNT2;
typedef SHORT DELTA;
typedef CHAR *PSZ;
typedef CHAR far *PFARSZ;
enum _COLOR {
    RED,
    GREEN
};

typedef struct _POINT {
    LONG x;
    LONG y;
} POINT, *PPOINT;

struct _FORMS {
    UCHAR bType;
    CHAR chSigned;
    USHORT usFlags;
    DELTA sDelta;
    COUNT2 cItems;
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;
    /* The two widths make 16 bits and fill a USHORT of their own. */
    USHORT fLow : 3, fHigh : 13;
    LONG lLow : 4;
    LONG lHigh : 28;
    ULONG fA : 20;
    /* 20 + 20 bits exceed a 32-bit ULONG, so fB cannot share one with fA. */
    ULONG fB : 20;
    INT iValue;
    double dValue;
    float fValue;
    CHAR szName[8];
    ULONG aulTable[3];
    POINT aptCorners[2];
    struct _POINT ptTagged;
    PSZ pszText;
    PFARSZ pszFar;
    char *apszList[2];
    PPOINT pptNext;
    PSZ *ppszText;
    /* PSZ already contains the star, so this is three pointers, not three characters. */
    PSZ apszTriple[3];
    enum _COLOR color;
    enum {
        NONE,
        SOME
    } empty;
    /* The members are three views of the same four bytes. */
    union {
        ULONG ulWhole;
        USHORT ausHalves[2];
        UCHAR abBytes[4];
    } overlay;
    struct _INNER {
        USHORT usKind;
        ULONG ulValue;
    } inner;
};
