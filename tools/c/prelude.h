/* What a header for vx takes as given, spelled for a 32-bit C compiler: the
   built-in type names of vx and the calling-convention and pointer words that
   C does not know. void, char, short, int, long, unsigned, float and double
   are C's own. */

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

/* Pointer qualifiers, the 16-bit pointer mark and the calling conventions. */
#define far
#define near
#define _far
#define _near
#define FAR
#define NEAR
#define _Seg16
#define _System
#define APIENTRY
/* Words that open a declaration vx passes over. */
#define EXTERN extern
#define _Inline static inline
