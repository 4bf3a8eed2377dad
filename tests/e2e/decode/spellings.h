/* The spellings of the listing step for the C types vx has no word for, and
   typedefs of the unsigned built-ins, each reached through a chain of typedefs. */
typedef double __vx_int64;
typedef double __vx_uint64;
typedef long __vx_float32;
typedef __vx_int64 LONGLONG;
typedef __vx_uint64 ULONGLONG;
typedef LONGLONG INT64;
typedef ULONGLONG DWORD64;
typedef __vx_float32 FLOAT;
typedef FLOAT FLOAT2;
typedef UINT UINT2;
typedef ULONG ULONG2;
typedef USHORT USHORT2;
typedef UCHAR UCHAR2;
typedef ulong_t ULONG3;
typedef ushort_t USHORT3;
typedef uchar_t UCHAR3;
typedef ULONG2 ULONG4;

struct _SPELLINGS {
    LONGLONG llSigned;
    INT64 llChain;
    __vx_int64 llDirect;
    ULONGLONG ullUnsigned;
    DWORD64 ullChain;
    FLOAT fSingle;
    FLOAT2 fChain;
    __vx_float32 fDirect;
    ULONGLONG aullPair[2];
    INT64 llBits : 12;
    UINT2 uiValue;
    ULONG2 ulValue;
    USHORT2 usValue;
    UCHAR2 ucValue;
    ULONG3 ulTail;
    USHORT3 usTail;
    UCHAR3 ucTail;
    ULONG4 ulLong;
    unsigned uValue;
};
