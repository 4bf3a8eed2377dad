ULONG APIENTRY WinFoo(ULONG a);
marker1
ULONG APIENTRY WinBar
   (ULONG a)
   ;
marker2
int main(void)
{
}
marker3
double d;
PVOID
marker4;
marker5
ULONG Last(
marker_swallowed
