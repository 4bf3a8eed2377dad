struct pair {
    int left;
    int right;
};

typedef struct {
    char mark;
    struct pair both;
} MARKED;

struct outer {
    short count;
    struct {
        char first;
        char second;
    } letters;
};
