/* One ULONG makes up the record, so ULONG alone sets its size. */
struct _EOS {
   ULONG  a;
}

