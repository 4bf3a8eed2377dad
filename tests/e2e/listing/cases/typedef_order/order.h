/* Typedefs before their records' definitions, pointer typedefs, enumerations
   with and without a tag. */
typedef struct _NODE NODE, *PNODE;
typedef struct _LIST LIST;
typedef enum _COLOR { RED, GREEN } COLOR, *PCOLOR;
typedef enum { SMALL, LARGE } SIZE;
enum mode { OFF, ON };
struct _NODE {
    PNODE next;
    COLOR color;
    enum _COLOR other;
    SIZE size;
    enum mode mode;
    LIST *owner;
};
struct _LIST {
    NODE first;
    PNODE last;
    PCOLOR colors;
};
typedef LIST LIST2;
typedef struct {
    LIST2 list;
} WRAPPED, *PWRAPPED;
