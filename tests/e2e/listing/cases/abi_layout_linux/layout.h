/* The target's layout in vx's packed model: a padding member before every
   member the target aligns and at the end up to sizeof, the header's own
   packing and alignment, nested bodies with their own padding, unions at
   their size, arrays of records at sizeof. double and long long align to 4
   bytes on i686-linux-gnu, to 8 on i686-w64-mingw32. */
struct gaps {
    char c;
    int i;
    short s;
};
struct wide {
    char tag;
    double d;
    long long q;
    char tail;
};
#pragma pack(push, 2)
struct packed2 {
    char c;
    int i;
    double d;
};
#pragma pack(pop)
struct __attribute__((packed)) tight {
    char c;
    int i;
};
struct __attribute__((aligned(8))) aligned8 {
    short s;
};
struct alignas_member {
    char c;
    _Alignas(16) int i;
};
union rounded {
    char bytes[5];
    int i;
};
struct nested {
    char c;
    struct aligned8 two[2];
    union rounded u;
    struct {
        char x;
        double y;
    } point;
    union {
        char k;
        short l;
    };
    char flexible[];
};
