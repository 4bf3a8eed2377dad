/*
 * Declares a record of a KEY and a ULONG; sub/key.h must come first because it supplies KEY.
 */
#include <os2def.h>
#include "sub/key.h"
#include "sub/absent.h"
typedef struct _NODE {
    KEY key;
    ULONG ulValue;
} NODE;
