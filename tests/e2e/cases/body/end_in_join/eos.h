struct _EOS {
   ULONG  a;
   USHORT b,
