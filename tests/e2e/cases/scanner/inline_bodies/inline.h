_Inline ULONG Twice(ULONG a);
marker1
_Inline ULONG Twice(ULONG a)
{
   return a * 2;
}
marker2
_Inline void Nested(void) {
   if (x) {
      y();
   }
}
marker3
_InlineX
{
#pragma }
}
marker4
_Inline int Last(void)
{
marker_swallowed
