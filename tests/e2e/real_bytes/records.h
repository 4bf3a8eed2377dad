/* Records a program holds, compiled for i686-linux-gnu and i686-w64-mingw32:
   their bytes must decode through vx-header's file of this header as the
   program holds them (data.c initialises them, expected.txt has the values). */
typedef unsigned char BYTE;
typedef unsigned short WORD;

enum color { RED = 1, GREEN = 2, BLUE = 300000 };
typedef enum { SMALL = -2, LARGE = 5 } SIZE_KIND;

/* Padding after a char and at the end. */
struct padded {
    char c;
    int i;
    short s;
};

/* double and long long: aligned to 4 bytes on i686-linux-gnu, to 8 on mingw. */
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
    BYTE last;
};
#pragma pack(pop)

struct __attribute__((aligned(8))) aligned8 {
    short s;
};

/* Records inside records, and an array of them at their sizeof. */
struct holder {
    char c;
    struct aligned8 one;
    struct aligned8 two[2];
    WORD w;
};

/* Bit-fields: units of the type's size on mingw, shared storage on Linux;
   signed ones keep their sign. */
struct flags {
    char c;
    unsigned int a : 3;
    unsigned int b : 30;
    signed int neg : 4;
    unsigned char small : 2;
    short s : 5;
    char after;
    int last;
};

/* 64-bit bit-fields: one unit of 8 bytes on both targets. */
struct wide_bits {
    unsigned long long wide : 40;
    signed long long swide : 20;
    int after;
};

union value {
    char bytes[5];
    int i;
    double d;
};

/* Pointers, enums, an anonymous union, a nested record and a union member. */
struct node {
    struct node *next;
    char *name;
    enum color color;
    SIZE_KIND kind;
    union {
        int number;
        float ratio;
    };
    struct {
        char x;
        long long y;
    } point;
    union value v;
    short end;
};
