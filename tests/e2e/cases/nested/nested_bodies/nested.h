/* The nested bodies are stored between before and after, so their sizes decide where after lies;
   aIn alone contributes four USHORTs. */
struct _OUTER {
   UCHAR before;
   struct _IN {
      ULONG a;
   } inner;
   union {
      ULONG  b;
      USHORT c;
   } u;
   struct _LATER

#x {
   {
      USHORT d;
   } later;
   struct _TEXT
     X {
      UCHAR e;
   };
   struct {
      USHORT f;
   } aIn[4];
   enum {
      RED,
      GREEN
   } color;
   struct {
      struct {
         UCHAR deep;
      } two;
   } one;
   UCHAR after;
} OUTER;
