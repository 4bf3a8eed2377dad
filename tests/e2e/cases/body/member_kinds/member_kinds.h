/* In C, tags have their own namespace, so struct FOO leaves alone the CHAR typedef that z uses in
   AFTER. */
typedef USHORT R;
typedef ULONG W;
typedef CHAR FOO;
struct BEFORE {
  R x;
  W y;
  FOO z;
};
struct FOO {
  CHAR b;
};
struct {
  struct INNER {
    CHAR a;
  } in;
  R inside;
} R;
struct ULONG {
  CHAR q;
};
struct AFTER {
  R x;
  W y;
  FOO z;
  USHORT plain;
};
typedef struct AFTER COPY;
