/* Members name their types through struct, enum and union tags; _POINT is defined first so that pt
   and apt can embed it. */
enum COLOR { RED, GREEN };
typedef CHAR *PSZ;

struct _POINT {
   LONG x;
   LONG y;
} POINT;

struct _KEYWORDS {
   struct _POINT pt;
   struct _POINT apt[3];
   struct POINT  ptType;
   enum COLOR    color;
   union PSZ     psz;
   struct _POINT bits : 3;
   struct _NOTHING x;
   enum UNKNOWN  y;
   structure _POINT prefixed;
};
