/* A layout vx's model cannot hold: System V puts the 40 bits of wide at bit
   80 (byte 10, right after "after") and "last" at byte 16; no unit of 1, 2, 4
   or 8 bytes that holds those bits begins at byte 10 and ends by 16. The record
   is left out with a warning (status 1), and a member of its type is written
   as its bytes. */
struct wide {
    char c;
    unsigned int a : 3;
    unsigned int b : 30;
    int neg : 4;
    char after;
    unsigned long long wide : 40;
    int last;
};
struct holder {
    char c;
    struct wide w;
};
