/* Bit-fields as the target lays them out: System V on i686-linux-gnu (a
   bit-field shares the storage of the members before it and moves only so as
   not to cross its type's unit), Microsoft units on i686-w64-mingw32 (a unit
   of the type's size, a new one when the size changes). Units and fillers are
   chosen so that every bit lies where clang puts it; signed bit-fields keep a
   signed word. */
typedef unsigned short WORD;
typedef enum { OFF, ON } STATE;
struct shared {
    char c;
    int low : 4;
    int high : 30;
    signed char tiny : 3;
    WORD w : 5;
    STATE state : 1;
    char after;
};
struct gap {
    unsigned a : 3;
    unsigned : 0;
    unsigned b : 2;
    unsigned : 7;
    unsigned c : 1;
    long long q : 40;
    signed long long r : 20;
};
#pragma pack(push, 1)
struct packed_bits {
    char c;
    unsigned int a : 7;
    unsigned int b : 3;
    short s;
};
#pragma pack(pop)
/* On i686-linux-gnu, wide lies at bits 8 to 47 and after at byte 8: a unit of
   one byte for a would leave no room for the 8-byte unit that wide needs, so
   both share one unit of 8 bytes. */
struct planned {
    unsigned char a : 3;
    unsigned char : 0;
    unsigned long long wide : 40;
    int after;
};
/* The readers take a bit-field's width from the member's name, which vx keeps
   to 32 characters: a long name is written with the width joined to it, and
   one too long even so is cut to leave room for it, with a warning. */
struct long_name {
    unsigned char delivery_rate_app_limited_flag : 1;
    unsigned char fail : 2;
    unsigned char a_bit_field_whose_name_is_far_too_long : 3;
};
union bits {
    unsigned char small : 3;
    int medium : 9;
    char c;
};
