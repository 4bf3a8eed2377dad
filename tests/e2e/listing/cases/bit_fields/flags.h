/* Bit-fields in the platform's units (as the mingw target lays them out): a
   unit of the type's size holds the bit-fields of that size that fit in it;
   fillers close the units where C closes them. */
typedef unsigned short USHORT16;
typedef enum { LOW, HIGH } LEVEL;
struct flags {
    unsigned int a : 3;
    unsigned int b : 30;
    unsigned char c : 2;
    USHORT16 d : 4;
    USHORT16 e : 12;
    int : 5;
    int f : 2;
    int g : 1;
    _Bool h : 1;
    LEVEL level : 1;
    unsigned long long wide : 40;
    char after;
};
union bits {
    unsigned char small : 3;
    unsigned short medium : 9;
    unsigned long whole;
};
/* A bit-field of width 0 closes its unit; clang then aligns the record
   (the check cannot take it). */
struct closed {
    unsigned char a : 3;
    unsigned char : 0;
    unsigned char b : 2;
};
