/* The macros expand to keywords, so PCH is a far pointer and PFNTHREAD a pointer to a _System
   function. */
#define APIENTRY _System
#define FAR far
typedef CHAR FAR *PCH;
typedef CHAR _far *PCH2;
typedef CHAR NEAR *NPCH;
typedef CHAR near *NPCH2;
typedef CHAR _near *NPCH3;
typedef CHAR * _Seg16 PSZ16;
typedef VOID (* APIENTRY PFNTHREAD)(ULONG);
typedef struct _VIEW {
    PCH pch;
    PSZ16 psz;
    PFNTHREAD pfn;
} VIEW;
