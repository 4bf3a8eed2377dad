/* Both structs are complete, so an includer can embed them by value. */
struct Q { LONG x; LONG y; };
struct _IN {
   USHORT usIn;
};
