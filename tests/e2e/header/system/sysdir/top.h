/* A system header that includes another of its directory. */
#include <base.h>

struct _TOP {
    ULONG ulTop;
};
