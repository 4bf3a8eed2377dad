/* Read without its prerequisite, DWORD and HANDLE are unknown: only the
   records that do not stand on them are listed. */
typedef HANDLE device_t;
struct version {
    unsigned short major;
    unsigned short minor;
    long build;
};
struct entry {
    DWORD size;
    char name[8];
};
struct table {
    struct entry first;
    int count;
};
struct opened {
    device_t device;
    int mode;
};
typedef struct link {
    struct entry *target;
    struct version version;
} link_t;
typedef struct chain *chain_p;
struct chain {
    chain_p next;
    struct opened *opened;
    int value;
};
/* clang drops the nested structure with the error and keeps the union. */
typedef struct {
    union {
        struct {
            DWORD low;
            DWORD high;
        };
        short whole;
    };
} wide_t;
struct tagged {
    wide_t value;
    char tag;
};
/* An unknown word before a nested union: clang drops the whole body and
   keeps an empty, valid structure. */
typedef struct {
    NAMELESS union {
        DWORD word;
        char bytes[4];
    };
} word_t;
