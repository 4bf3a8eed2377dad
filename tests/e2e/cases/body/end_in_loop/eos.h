struct _EOS {
   ULONG  a;

#define X 1
