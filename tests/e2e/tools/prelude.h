/* What a header for vx takes as given, spelled for a 32-bit C compiler: the
   built-in type names of vx and the calling-convention and pointer words that
   C does not know. */

typedef void VOID;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef unsigned char uchar_t;
typedef short SHORT;
typedef unsigned short USHORT;
typedef unsigned short ushort_t;
typedef int INT;
typedef unsigned int UINT;
typedef long LONG;
typedef unsigned long ULONG;
typedef unsigned long ulong_t;
typedef void *PVOID;

#define _System
#define _Seg16
#define _far
#define _near
#define _Inline static inline
