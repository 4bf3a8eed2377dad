/* broken.h: a structure whose declaration C rejects */
struct _BROKEN {
   NOSUCHTYPE x;
   ULONG ulAfter;
};

struct _FINE {
   UCHAR b;
};
