/* Units and extents; the dimension is a macro of this header. */
#define AXES 2
typedef unsigned short UNIT;

typedef struct _EXTENT {
    UNIT aunSize[AXES];
} EXTENT;
