/* Layout checks: compile after the header that declares these structures,
   with #pragma pack(1) in force for it. */
#include <stddef.h>

/* struct _POINT */
_Static_assert(sizeof(struct _POINT) == 8, "sizeof(struct _POINT) == 8");
_Static_assert(offsetof(struct _POINT, x) == 0, "offsetof(struct _POINT, x) == 0");
_Static_assert(offsetof(struct _POINT, y) == 4, "offsetof(struct _POINT, y) == 4");

/* FDATE */
_Static_assert(sizeof(FDATE) == 2, "sizeof(FDATE) == 2");
/* FDATE.day   : 5 left out: a bit-field */
/* FDATE.month : 4 left out: a bit-field */
/* FDATE.year  : 7 left out: a bit-field */

/* union _VALUE */
_Static_assert(sizeof(union _VALUE) == 4, "sizeof(union _VALUE) == 4");
_Static_assert(offsetof(union _VALUE, ul) == 0, "offsetof(union _VALUE, ul) == 0");
_Static_assert(offsetof(union _VALUE, aus) == 0, "offsetof(union _VALUE, aus) == 0");
_Static_assert(offsetof(union _VALUE, psz) == 0, "offsetof(union _VALUE, psz) == 0");

/* POINTCOPY: no checks: not surely a tag or a typedef name: a typedef's copy or a structure of its own (the header names it: sdfdump --c FILE.sdf HEADER) */

/* struct _TAG */
_Static_assert(sizeof(struct _TAG) == 4, "sizeof(struct _TAG) == 4");
_Static_assert(offsetof(struct _TAG, v) == 0, "offsetof(struct _TAG, v) == 0");

/* flags: no checks: a nested aggregate named by its declarator has no tag in C */

/* aIn[2]: no checks: its name is not a C name */

/* struct _ENTRY */
_Static_assert(sizeof(struct _ENTRY) == 24, "sizeof(struct _ENTRY) == 24");
/* _ENTRY.ulA, ulB left out: joined declarators */
_Static_assert(offsetof(struct _ENTRY, pt) == 4, "offsetof(struct _ENTRY, pt) == 4");
/* _ENTRY._TAG left out: a nested aggregate, named in C by a declarator the file does not keep */
_Static_assert(offsetof(struct _ENTRY, flags) == 16, "offsetof(struct _ENTRY, flags) == 16");
/* _ENTRY.aIn[2] left out: a dimension kept in its type name */
_Static_assert(offsetof(struct _ENTRY, date) == 22, "offsetof(struct _ENTRY, date) == 22");
[status 0]
