/* Sizes vx cannot hold (its counts and sizes are 32-bit signed): the member
   or record is left out with a warning, and the run fails. */
struct HUGE { char all[4294967295u]; int after; };
struct HALF { char half[2147483648u]; };
typedef char BIG[4294967295u];
struct VIA { BIG big; };
struct WIDE { short rows[65536][16384]; };
struct MOST { char most[2147483647]; };
struct FINE { int fine[10]; };
