/*
 * Scalar typedefs come first, then handles, callback types, records and the API prototypes built
 * from them, so the order of the sections matters. Byte packing removes padding from the records,
 * and their offsets are plain sums of member sizes. Defining INCL_NOBASEAPI skips the scalar and
 * handle typedefs; the rest still uses those names, so the includer must then supply them.
 */
#ifndef __SYSBASE_H__
#define __SYSBASE_H__
/* sysbase.h: base types, files, threads and windows of the platform */
#pragma pack(1)

#define FAR
#define NEAR
/* Both names expand to the same linkage, so a callback handed to the API must be compiled with
   _System too. */
#define APIENTRY  _System
#define EXPENTRY  _System
/* The cast may name LHANDLE before its typedef because a macro is expanded only where it is used. */
#define NULLHANDLE ((LHANDLE)0)
#define CCHMAXPATH 260
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001

#ifndef INCL_NOBASEAPI

typedef unsigned long ULONG;
typedef ULONG *PULONG;
typedef unsigned short USHORT, *PUSHORT;
typedef unsigned char UCHAR, *PUCHAR;
/* FAR expands to nothing here, so LPBYTE and PBYTE are the same type. */
typedef unsigned char BYTE, *PBYTE, FAR *LPBYTE;
typedef short SHORT, *PSHORT;
typedef long LONG, *PLONG;
typedef char CHAR, *PCHAR;
typedef int INT, *PINT;
typedef unsigned int UINT, *PUINT;
typedef double DOUBLE;
typedef float FLOAT, *PFLOAT;

typedef CHAR *PSZ;
typedef CHAR FAR *PCH;
/* _Seg16 marks a segmented 16:16 pointer, whose bits differ from those of a flat PSZ. */
typedef CHAR * _Seg16 PSZ16;
typedef PSZ *PPSZ;
typedef PVOID *PPVOID;
/* This is an array type: a member of it occupies all 260 bytes, while a function parameter of it
   decays to a pointer. */
typedef CHAR SZNAME[CCHMAXPATH];

typedef ULONG BOOL, *PBOOL;
typedef USHORT BOOL16;
typedef ULONG APIRET;
typedef USHORT APIRET16;
typedef ULONG ERRORID, *PERRORID;

#define TRUE  1
#define FALSE 0

/* Every handle type below is an alias of this ULONG, so the compiler does not notice an HWND
   passed as an HFILE. */
typedef ULONG LHANDLE;
typedef LHANDLE SHANDLE;
typedef LHANDLE HFILE, *PHFILE;
typedef LHANDLE HWND, HAB, HMQ, *PHWND;
typedef LHANDLE HMODULE, PID, TID;
typedef PID *PPID;
typedef TID *PTID;
typedef ULONG SEL, *PSEL;
typedef HMODULE *PHMODULE;

typedef PVOID MPARAM, *PMPARAM;
typedef PVOID MRESULT;
typedef MRESULT *PMRESULT;

#endif /* INCL_NOBASEAPI */

/* FNWP is a function type, not a pointer; PFNWP adds the pointer, while PFNTHREAD and PFNEXITLIST
   already include it. */
typedef MRESULT (EXPENTRY FNWP)(HWND, ULONG, MPARAM, MPARAM);
typedef FNWP *PFNWP;
typedef VOID (* _System PFNTHREAD)(ULONG);
typedef APIRET (APIENTRY *PFNEXITLIST)(ULONG);
typedef INT (*PFNCMP)(const PVOID, const PVOID);
typedef VOID (APIENTRY FNEXIT)(ULONG);
typedef FNEXIT *PFNEXIT;

APIRET APIENTRY DosBeep(ULONG ulFrequency, ULONG ulDuration);
APIRET APIENTRY DosExit(ULONG ulAction, ULONG ulResult);
/* The thread function receives only the single ULONG param, so larger data has to travel by
   address. */
APIRET APIENTRY DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param,
                                ULONG flag, ULONG cbStack);
APIRET APIENTRY DosKillThread(TID tid);
APIRET APIENTRY DosExitList(ULONG ordercode, PFNEXITLIST pfn);
VOID APIENTRY DosSleepEx(
   ULONG msec);

/* Geometry */

typedef struct _POINTL {
   LONG x;
   LONG y;
} POINTL, *PPOINTL;
typedef POINTL FAR *LPPOINTL;

/* The y axis grows upward, so a normal rectangle has yBottom smaller than yTop. */
struct _RECTL {
   LONG xLeft;
   LONG yBottom;
   LONG xRight;
   LONG yTop;
};
typedef struct _RECTL RECTL, *PRECTL;
typedef struct _RECTL FAR *LPRECTL;

typedef struct _SIZEL {
   LONG cx;
   LONG cy;
} SIZEL;
typedef SIZEL *PSIZEL;

BOOL APIENTRY WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom,
                         LONG xRight, LONG yTop);
BOOL APIENTRY WinPtInRect(HAB hab, PRECTL prcl, PPOINTL pptl);

/* Files */

#define FIL_STANDARD 1

typedef struct _FDATE {
   USHORT fdate;
} FDATE;
typedef FDATE *PFDATE;

typedef struct _FTIME {
   USHORT ftime;
} FTIME;
typedef FTIME *PFTIME;

typedef struct _FILESTATUS3 {
   FDATE  fdateCreation;
   FTIME  ftimeCreation;
   FDATE  fdateLastAccess;
   FTIME  ftimeLastAccess;
   FDATE  fdateLastWrite;
   FTIME  ftimeLastWrite;
   /* Six 2-byte members come before this one, so its packed offset is 12 and the whole record
      takes 24 bytes. */
   ULONG  cbFile;
   ULONG  cbFileAlloc;
   ULONG  attrFile;
} FILESTATUS3;
typedef FILESTATUS3 *PFILESTATUS3;

/* One search can fill a buffer with several of these. The next entry starts oNextEntryOffset bytes
   after the current one, and zero marks the last. */
typedef struct _FILEFINDBUF3 {
   ULONG  oNextEntryOffset;
   FDATE  fdateCreation;
   FTIME  ftimeCreation;
   ULONG  cbFile;
   ULONG  attrFile;
   UCHAR  cchName;
   CHAR   achName[260];
} FILEFINDBUF3, *PFILEFINDBUF3;

/* Free space is cSectorUnit * cUnitAvail * cbSector: 8 * 1000 * 512 gives 4096000 bytes. On large
   volumes the product can exceed 32 bits. */
typedef struct _FSALLOCATE {
   ULONG  idFileSystem;
   ULONG  cSectorUnit;
   ULONG  cUnit;
   ULONG  cUnitAvail;
   USHORT cbSector;
} FSALLOCATE;
typedef FSALLOCATE *PFSALLOCATE;

APIRET APIENTRY DosOpen(PSZ pszFileName, PHFILE pHf, PULONG pulAction,
                        ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
                        ULONG fsOpenMode, PVOID peaop2);
APIRET APIENTRY DosClose(HFILE hFile);
/* At end of file the call succeeds with a *pcbActual below cbRead, so callers must check the count
   as well as the return code. */
APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
/* pcFileNames goes in as the number of entries wanted and comes back as the number found. */
APIRET APIENTRY DosFindFirst(PSZ pszFileSpec, PHFILE phdir, ULONG flAttribute,
                             PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                             ULONG ulInfoLevel);

extern ULONG ulSystemFlags;
extern PSZ pszSystemName;

/* Modules and resources */

enum RESTYPE { RT_POINTER, RT_BITMAP, RT_MENU };
enum LOADFLAGS
{
   LOAD_DEFAULT,
   LOAD_NOREBASE
};

typedef enum _PRIORITY {
   PRTY_IDLE,
   PRTY_REGULAR
} PRIORITY;

typedef struct _MODULEENTRY {
   HMODULE hmod;
   PSZ     pszName;
   PCH     pchPath;
   USHORT  cRefs;
   RESTYPE type;
   SZNAME  szShortName;
   PPVOID  ppvExports;
} MODULEENTRY, *PMODULEENTRY;

APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PSZ pszModname,
                              PHMODULE phmod);
APIRET APIENTRY DosFreeModule(HMODULE hmod);

_Inline ULONG MAKEULONG(USHORT usLow, USHORT usHigh)
{
   /* The cast widens usHigh before the shift; without it a value such as 0x8000 would be shifted
      into the sign bit of an int. Low 1 and high 2 give 0x00020001. */
   return ((ULONG)usHigh << 16) | usLow;
}

/* Threads and exit lists */

typedef struct _THREADINFO {
   TID        tid;
   PID        pid;
   PFNTHREAD  pfnStart;
   ULONG      ulParam;
   PULONG     pulStack;
   ULONG      cbStack;
   CHAR       *pszThreadName;
} THREADINFO;
typedef THREADINFO *PTHREADINFO;

struct _EXITENTRY {
   PFNEXITLIST pfnExit;
   PFNEXIT     pfnDone;
   ULONG       ulOrder;
};
typedef struct _EXITENTRY EXITENTRY, EXITREC, *PEXITENTRY;

/* Linked lists */

typedef struct _LISTNODE *PLISTNODE;
typedef struct _LISTNODE **PPLISTNODE;

typedef struct _LISTNODE {
   PLISTNODE pNext;
   PLISTNODE pPrev;
   ULONG     ulKey;
   PVOID     pvData;
} LISTNODE;

struct _LISTHEAD {
   PLISTNODE  pFirst;
   /* This points to a node pointer rather than a node, so it can address pFirst or some node's
      pNext. */
   PPLISTNODE ppLast;
   ULONG      cNodes;
   /* The node is stored inside the head itself, so copying a LISTHEAD leaves any pointers to this
      node aimed at the original. */
   LISTNODE   nodeSentinel;
};
typedef struct _LISTHEAD LISTHEAD, *PLISTHEAD;

/* Windows and messages */

typedef struct _QMSG {
   HWND    hwnd;
   ULONG   msg;
   MPARAM  mp1;
   MPARAM  mp2;
   ULONG   time;
   POINTL  ptl;
   ULONG   reserved;
} QMSG, *PQMSG;

/* On a little-endian machine aus[0] is the low half: ul 0x00020001 reads as aus[0] = 1 and aus[1]
   = 2, matching MAKEULONG. */
typedef union _MPVALUE {
   ULONG  ul;
   USHORT aus[2];
   UCHAR  ab[4];
   PVOID  pv;
} MPVALUE;

typedef struct _CLASSINFO {
   ULONG   flClassStyle;
   PFNWP   pfnWindowProc;
   ULONG   cbWindowData;
   PSZ16   pszClassName16;
} CLASSINFO, *PCLASSINFO;

/* Size comes before position and y before x, the reverse of the WinCreateWindow arguments, so
   initializers must follow this order. */
typedef struct _SWP {
   ULONG   fl;
   LONG    cy;
   LONG    cx;
   LONG    y;
   LONG    x;
   HWND    hwndInsertBehind;
   HWND    hwnd;
   ULONG   ulReserved1;
   ULONG   ulReserved2;
} SWP;
typedef SWP *PSWP;
typedef struct _SWP SWPCOPY;

HWND APIENTRY WinCreateWindow(HWND hwndParent, PSZ pszClass, PSZ pszName,
                              ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                              HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                              PVOID pCtlData, PVOID pPresParams);
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
/* The signature matches FNWP, so a window procedure can pass on its four arguments unchanged for
   messages it does not handle. */
MRESULT EXPENTRY WinDefWindowProc(HWND hwnd, ULONG msg,
                                  MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
ULONG APIENTRY WinQueryVersion(HAB hab);
/* The result is FALSE for WM_QUIT, which is what ends a message loop. */
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter,
                        ULONG msgFilterFirst, ULONG msgFilterLast);

#endif /* __SYSBASE_H__ */
