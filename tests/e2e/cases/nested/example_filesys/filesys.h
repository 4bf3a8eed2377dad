/*
 * Packed file and volume records are declared along with two query functions that take untyped
 * buffers. Dates and times are bit-field groups that FILESTATUS embeds, and FILEFINDBUF embeds
 * FILESTATUS in turn, so a change to an inner record moves the offsets in the outer ones.
 */
#ifndef FILESYS_H
#define FILESYS_H

#pragma pack(1)

typedef unsigned long APIRET;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef ULONG HFILE;
typedef HFILE *PHFILE;
typedef CHAR *PSZ;
typedef CHAR FAR *PCH;
typedef VOID (* _System PFNNOTIFY)(HFILE, ULONG);

enum FSATTACH {
   FS_ATTACH,
   FS_DETACH
};

typedef struct _FDATE {
   USHORT day   : 5;
   USHORT month : 4;
   /* The widths 5 + 4 + 7 fill one 16-bit USHORT, which leaves year the range 0 to 127. */
   USHORT year  : 7;
} FDATE, *PFDATE;

typedef struct _FTIME {
   USHORT twosecs : 5;
   USHORT minutes : 6;
   USHORT hours   : 5;
} FTIME;

typedef struct _FILESTATUS {
   FDATE  fdateCreation;
   FTIME  ftimeCreation;
   ULONG  cbFile;
   ULONG  cbFileAlloc;
   USHORT attrFile;
} FILESTATUS;
typedef FILESTATUS *PFILESTATUS;

typedef struct _FILEFINDBUF {
   ULONG      oNextEntryOffset;
   FILESTATUS status;
   UCHAR      cchName;
   CHAR       achName[256];
} FILEFINDBUF, *PFILEFINDBUF;

typedef struct _VOLUMELABEL {
   BYTE cch;
   CHAR szVolLabel[12];
} VOLUMELABEL;

typedef union _DRIVEINFO {
   ULONG  ulSerial;
   USHORT ausParts[2];
   /* With byte packing VOLUMELABEL is 1 + 12 = 13 bytes, so this array, not the ULONG, sets the
      size of the union. */
   CHAR   achRaw[sizeof(VOLUMELABEL)];
} DRIVEINFO;

struct _FSQBUFFER {
   USHORT    iType;
   USHORT    cbName;
   UCHAR     szName[1];
   PSZ       pszFSDName;
   PFNNOTIFY pfnNotify;
   /* The link uses the tag because the struct has no typedef name. */
   struct _FSQBUFFER *pNext;
   union {
      ULONG ulFlags;
      BYTE  abFlags[4];
   } flags;
};

APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
APIRET DosFindFirst(PSZ pszFileSpec, PHFILE phdir,
                    ULONG flAttribute, PVOID pfindbuf);

#endif
