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

/* POINTCOPY */
_Static_assert(sizeof(POINTCOPY) == 8, "sizeof(POINTCOPY) == 8");
_Static_assert(offsetof(POINTCOPY, x) == 0, "offsetof(POINTCOPY, x) == 0");
_Static_assert(offsetof(POINTCOPY, y) == 4, "offsetof(POINTCOPY, y) == 4");

/* struct _TAG */
_Static_assert(sizeof(struct _TAG) == 4, "sizeof(struct _TAG) == 4");
_Static_assert(offsetof(struct _TAG, v) == 0, "offsetof(struct _TAG, v) == 0");

/* flags: no checks: C has no name for the type of struct _ENTRY.flags */

/* aIn[2]: no checks: C has no name for the type of struct _ENTRY.aIn */

/* struct _ENTRY */
_Static_assert(sizeof(struct _ENTRY) == 24, "sizeof(struct _ENTRY) == 24");
_Static_assert(offsetof(struct _ENTRY, ulA) == 0, "offsetof(struct _ENTRY, ulA) == 0");
_Static_assert(offsetof(struct _ENTRY, pt) == 4, "offsetof(struct _ENTRY, pt) == 4");
_Static_assert(offsetof(struct _ENTRY, tagged) == 12, "offsetof(struct _ENTRY, tagged) == 12");
_Static_assert(offsetof(struct _ENTRY, flags) == 16, "offsetof(struct _ENTRY, flags) == 16");
_Static_assert(offsetof(struct _ENTRY, aIn) == 20, "offsetof(struct _ENTRY, aIn) == 20");
_Static_assert(offsetof(struct _ENTRY, date) == 22, "offsetof(struct _ENTRY, date) == 22");
[status 0]
