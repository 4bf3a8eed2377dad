/* A header of mingw-w64 parsed for the default target: its includes are not found. */
#include <winbase_absent.h>

typedef struct _WIN {
    HANDLE_ID hId;
} WIN;
