/* Records by tag and by typedef name, and one whose member vx cannot express. */
typedef struct _WSA {
    USHORT wVersion;
    char szDescription[17];
} WSADATA, *LPWSADATA;

typedef struct {
    LONG x, y, z;
} POINT3;

struct _MEASURE {
    long double ldValue;
    ULONG ulUnit;
};
