/* The two records are independent: neither uses the other as a member type. */
struct _OK {
   ULONG a;
};
struct _MISSING {
   ULONG  a;
   char   *psz
   ULONG  b;
};
