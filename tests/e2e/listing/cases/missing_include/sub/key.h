/*
 * Makes KEY a USHORT, so a record holding one gives it two bytes.
 */
#include <deeper/absent.h>
typedef USHORT KEY;
