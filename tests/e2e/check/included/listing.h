/* _IN stands before _OUT because _OUT embeds it by value. */
struct Q { LONG x; LONG y; };
struct _IN {
   USHORT usIn;
};
struct _OUT {
   struct _IN in;
   ULONG ulOut;
};
