/* Declares a packed record and a function that reads it. With 4-byte pointers and ULONG the
   members take 18 bytes, which aligned(4) rounds up to 20. */
typedef struct __attribute__((packed)) _PACKET {
    const char *pszName;
    volatile ULONG ulCount;
    __extension__ USHORT usExt;
    char *restrict pBuf;
    char *__restrict pBuf2;
} __attribute__((aligned(4))) PACKET;
__declspec(dllimport) ULONG GetPacket(const PACKET *p, register ULONG cb);
