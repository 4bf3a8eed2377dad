/* Bit-field widths either fill a unit or pass its end: 5 + 6 + 5 is exactly the 16 bits of a
   USHORT. */
struct _FTIME {
   USHORT twosecs : 5;
   USHORT minutes : 6;
   USHORT hours   : 5;
};

struct _FLAGS {
   ULONG fA : 1;
   ULONG fB : 30;
   ULONG fC : 1;
   ULONG ulNext;
};

struct _DROPPED {
   ULONG fA : 20;
   /* Together with fA this needs 40 bits, so the two cannot share one 32-bit ULONG. */
   ULONG fB : 20;
   UCHAR bNext;
};

struct _ONE_TEXT {
   USHORT fA : 1, fB : 15;
   UCHAR  bNext;
};

union _UBITS {
   ULONG fA : 8;
   ULONG fB : 24;
};

struct _WIDTHS {
   ULONG fX : WIDTH;
   ULONG fY : 0;
   ULONG fZ : 32;
};
