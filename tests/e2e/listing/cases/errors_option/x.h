/* X is a second name for ULONG, which must already be declared. */
typedef ULONG X;
