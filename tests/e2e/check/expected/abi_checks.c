/* Layout checks: compile after the header that declares these structures,
   as it is, for the target the file was made for (its abi layout). */
#ifndef offsetof
#define offsetof(type, member) __builtin_offsetof(type, member)
#endif

/* __vx_record1: no checks: C has no name for struct __vx_record1 */

/* struct port */
_Static_assert(sizeof(struct port) == 12, "sizeof(struct port) == 12");
_Static_assert(offsetof(struct port, kind) == 0, "offsetof(struct port, kind) == 0");
/* port.__vx_pad1 left out: padding the listing wrote for a gap C leaves */
#pragma push_macro("SetPort")
#undef SetPort
_Static_assert(offsetof(struct port, SetPort) == 4, "offsetof(struct port, SetPort) == 4");
#pragma pop_macro("SetPort")
/* port.flag : 1 left out: a bit-field */
/* port.__vx_fill1 : 31 left out: bits the listing wrote to fill a bit-field unit */
[status 0]
