/*
 * Declares a record whose members vary with the macros defined; WIDTH must be known before the
 * array.
 */
#include <width.h>
typedef struct _OPTS {
    CHAR ach[WIDTH];
#ifdef _WIN32
    ULONG ulWindows;
#endif
#ifdef __linux__
    ULONG ulLinux;
#endif
#ifdef WIDE
    ULONG ulWide;
#endif
#ifdef NARROW
    UCHAR bNarrow;
#endif
#ifdef FROMEXTRA
    UCHAR bExtra;
#endif
} OPTS;
