/*
 * Defines COUNT as ULONG; #include_next resumes the search past this header's directory, so it
 * does not include itself.
 */
#include_next <vxabsent.h>
typedef ULONG COUNT;
