/* Records appear on one line or several, with and without a tag, and with the brace on the tag's
   line or further down. */
struct _FOO;
struct _FOO foo;
struct _ONE { ULONG a; };
struct _JOINED { ULONG a,
   b; };
struct _POINT
#define POINT_OPEN {

/* a comment line passed over */
{
   LONG x;
   LONG y;
};
_POINT origin
marker1
union  _U2
{
   UCHAR b;
   ULONG l;
};
union	_UT {
   USHORT s;
};
struct _AGAINST{
   UCHAR c;
   SHORT s;
} AGAINST;
union _UAGAINST{
   UCHAR c;
   SHORT s;
};
struct {
   ULONG anon;
} ANON;
structure _WORD
{
   UCHAR w;
};
struct {
   UCHAR flag;
};
marker2
struct _NEVER
marker_swallowed
