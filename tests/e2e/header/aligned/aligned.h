/* The check cannot vouch for a record whose alignment the header sets. */
typedef unsigned long ULONG;
struct _PLAIN {
    ULONG a;
};
struct _WIDE {
    ULONG a;
} __attribute__((aligned(8)));
