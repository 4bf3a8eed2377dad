/* No enumerator has an explicit value, so each list counts from 0: RED is 0, GREEN is 1. */
enum COLOR { RED, GREEN };
enum SHAPE
{
   CIRCLE,
#if WITH_BRACE }

   SQUARE
};
marker1
enum {
   ANON_A
};
enum{ ANON_B };
enum SIZE{
   SMALL
} ;
enum	TAB { T1 };
enum COLOR { BLUE };
enum int { X };
enumeration LEVEL;
enum ORDER { FIRST,
   SECOND };
marker2
enum LATE
marker_swallowed
