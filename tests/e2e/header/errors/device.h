/* A device whose register header has errors. */
typedef unsigned long ULONG;
struct _DEVICE {
    ULONG aulSlots[SLOT_COUNT];
};
#include "regs.h"
