/* The struct places its members one after another, while _OVERLAY starts all three at offset 0. */
struct _PACKED {
   ULONG  a;
   UCHAR  b;
   USHORT c;
};

union _OVERLAY {
   ULONG  a;
   UCHAR  b;
   USHORT c;
};

union _NOTHING {
   FOO x;
} NOTHING;

struct _LOOP {
#pragma pack(1)
   #pragma pack(1)

   ULONG kept;
   ULONG lost; } LOOP;
