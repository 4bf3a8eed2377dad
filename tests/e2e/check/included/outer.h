/* outer.h: a header whose structures are partly in the files it includes,
   as a listing holds them all; apart.h gives the file no record. */
#include "inner.h"
#include "apart.h"
struct _OUT {
   struct _IN in;
   ULONG ulOut;
};
