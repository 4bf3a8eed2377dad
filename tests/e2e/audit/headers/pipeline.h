/* Small records combine nesting, unions, arrays and long names; pair comes first because MARKED
   embeds it by value. */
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

struct variant {
    int kind;
    /* The union has no name, so number and letters are reached directly in variant and share the
       same bytes. */
    union {
        int number;
        char letters[4];
    };
    struct {
        short low;
        short high;
    } halves[2];
};

struct a_name_that_vx_cuts_at_32_chars_one {
    int value;
};

/* This tag matches the previous one for its first 32 characters and differs only after them. */
struct a_name_that_vx_cuts_at_32_chars_two {
    int value;
};

typedef struct {
    char exactly_thirty_two_characters_[32];
} exactly_thirty_two_characters_xy;

typedef struct {
    char flag;
} exactly_thirty_two_characters_xy_FLAGS;

struct message {
    union {
        struct {
            int code;
            int line;
        } error;
    } info;
};

struct error {
    char *text;
};
