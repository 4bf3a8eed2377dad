// Bit-fields and nested aggregates (stand-in).
#include "globals.h"
#include "layout/layout.h"
