/*
 * A record whose HANDLE_ID member needs a type this header does not declare itself.
 */
#include <absent/defs.h>

struct _NODE {
    HANDLE_ID hId;
    ULONG ulNext;
};
