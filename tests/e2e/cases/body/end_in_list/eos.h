/* The record holds one ULONG; EOS is an object of it and PEOS a pointer. */
struct _EOS {
   ULONG  a;
} EOS,
  *PEOS,
