/* Bit-fields meet plain members, fields of another type or the closing brace; in the union they
   overlap instead of following on. */
struct _BY_MEMBER {
   USHORT a : 3;
   ULONG  b;
};

struct _BY_UNIT_SIZE {
   USHORT a : 3;
   ULONG  b : 3;
};

struct _AT_END {
   ULONG  a;
   USHORT b : 3;
} AT_END;

union _UNION_AT_END {
   UCHAR  a : 3;
   ULONG  b : 3;
};

struct _BY_UNSIGNED {
   USHORT   a : 3;
   unsigned b : 1;
};
