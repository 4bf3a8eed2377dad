/* Includes a system header and holds one of its records. */
#include <base.h>

struct _USES {
    BASE_ID id;
    ULONG ulValue;
};
