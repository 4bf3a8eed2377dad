/* Gives a C compiler what vx knows without being told: the built-in type
   names, and the pointer and calling-convention decorations, which carry no
   meaning for a 32-bit flat layout and so expand to nothing. Included in front
   of a generated header (clang -include bench/prelude.h HEADER). */
#ifndef BENCH_PRELUDE_H
#define BENCH_PRELUDE_H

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

#define FAR
#define far
#define _far
#define NEAR
#define near
#define _near
#define _Seg16
#define _System
#define APIENTRY
#define EXPENTRY
#define _Inline static inline

#endif
