/* The prelude for the system header of the realistic end-to-end case, which
   names an enumeration by its tag alone (RESTYPE) as vx allows and C does not:
   the typedef below lets C read it. */
#include "../../../tools/c/prelude.h"

typedef enum RESTYPE RESTYPE;
