/* Nested records: anonymous members (named __anonymous1, __anonymous2, ...
   in their record), records without a tag under each of their declarators,
   an array of them written at the top level as __vx_record1, a nested tag
   written before its holder. */
struct packet {
    unsigned char kind;
    union {
        unsigned long word;
        unsigned char bytes[4];
    };
    struct {
        unsigned short low, high;
    };
    union {
        long a;
        char b;
    } first, second;
    struct {
        short x, y;
    } points[3];
    struct item {
        long id;
        char tag;
    } *items, one;
    struct item last;
};
/* A record member of no bytes (flexible arrays only) is bytes of none; a
   pointer named like its target is no nested body. */
struct tail {
    unsigned long count;
    union {
        unsigned long words[0];
        unsigned char bytes[0];
    } data;
};
struct link {
    struct tail *tail;
};
