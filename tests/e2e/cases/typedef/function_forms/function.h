typedef VOID (* _System PFNTHREAD)(ULONG);
typedef ULONG (APIENTRY *PFNCB)(PVOID, ULONG);
typedef HWNDX (*PFNWP)(ULONG);
typedef ULONG (APIENTRY FNTHREAD)(ULONG);
typedef VOID FNX(HNEW);
typedef int (*PFNBAD;
typedef VOID FNY(ULONG x;
typedef char (**PPFN)(void);
struct _CALLBACKS {
   PFNTHREAD pfnThread;
   FNTHREAD fnValue;
   HWNDX hwnd;
   PPFN ppfn;
};
