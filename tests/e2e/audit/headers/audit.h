/*
 * Plain aggregates, some nested by value: point precedes PLACE, which embeds it, and holder's
 * number and letters share storage.
 */
#include "audit_inner.h"

struct point {
    int x;
    int y;
};

typedef struct {
    short kind;
    struct point where;
} PLACE;

struct holder {
    char tag;
    union {
        int number;
        char letters[4];
    } value;
    float scale;
};

struct counter {
    long long total;
    int step;
};

struct a_structure_name_well_past_thirty_two {
    int only;
};
