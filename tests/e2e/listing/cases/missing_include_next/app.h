/*
 * Wraps a single COUNT, whose type has to come from the include above the record.
 */
#include <vxabsent.h>
typedef struct _APP {
    COUNT c;
} APP;
