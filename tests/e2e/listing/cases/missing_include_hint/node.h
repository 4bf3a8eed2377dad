/* The include that defines HANDLE_ID is not on the include path: the hint is -I DIR. */
#include <absent/defs.h>

struct _NODE {
    HANDLE_ID hId;
    ULONG ulNext;
};
