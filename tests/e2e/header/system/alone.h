/* Includes a system header and uses none of its records. */
#include <base.h>

struct _ALONE {
    ULONG ulValue;
};
