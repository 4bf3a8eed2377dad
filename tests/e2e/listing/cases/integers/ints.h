/* Built-in integer types in vx's spellings; 64-bit integers through
   __vx_int64 and __vx_uint64; unsigned typedefs keep their signedness. */
#include <stddef.h>
typedef unsigned int UINT32;
typedef unsigned long long ULONGLONG;
typedef long long LONGLONG;
typedef ULONGLONG DWORD64;
typedef signed char INT8;
typedef _Bool BOOLEAN;

struct counters {
    unsigned int u;
    signed int s;
    __signed__ char sc;
    unsigned char uc;
    unsigned short us;
    short int si;
    long int li;
    unsigned long ul;
    long long ll;
    unsigned long long ull;
    _Bool flag;
    wchar_t wide;
    UINT32 count;
    ULONGLONG total;
    LONGLONG delta;
    DWORD64 mask;
    INT8 small;
    BOOLEAN ok;
    const volatile unsigned int cv;
};
