extern int a;
marker1
extern ULONG APIENTRY Foo(ULONG a,
    ULONG b);
marker2
extern ULONG Bar(
    ULONG a
    );
marker3
extern "C" {
struct _HIDDEN {
   ULONG x;
};
}
marker4
EXTERN_C_BEGIN
int hidden;
marker5
static	extern_like = 1
;
marker6
extern_decl foo
{
a;
}
marker7
MYEXTERN int q;
marker8
extern ULONG Last(
    ULONG a,
marker_swallowed
