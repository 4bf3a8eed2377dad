/* Layouts of a small plotter: one header of its own, one from the include path. */
#include "geometry.h"
#include <units.h>

typedef struct _SHAPE {
    POINT ptOrigin;
    EXTENT ext;
    UNIT unScale;
} SHAPE, *PSHAPE;
