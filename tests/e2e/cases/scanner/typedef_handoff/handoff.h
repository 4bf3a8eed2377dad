/* APIRET is another name for ULONG, and DosQuery returns its result as one. */
typedef ULONG APIRET;
APIRET	DosQuery(ULONG a)
   ;
marker1
typedef struct _LATE
# define LATE 1

{
   ULONG ul;
} LATE;
marker2
