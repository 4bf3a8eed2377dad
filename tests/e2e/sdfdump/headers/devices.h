/* devices.h: device control blocks and requests of the platform */
#ifndef DEVICES_H
#define DEVICES_H
#pragma pack(1)

#define FAR
#define APIENTRY _System
#define DEV_READ  0x01
#define DEV_WRITE 0x02

typedef unsigned long APIRET;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef BYTE *PBYTE;
typedef ULONG HDEV;
typedef HDEV *PHDEV;
typedef CHAR *PSZ;
typedef CHAR FAR *PCH;
typedef PVOID *PPVOID;
/* The typedef is already a pointer, so a member such as pfnDone is declared without a star. */
typedef VOID (* _System PFNIRQ)(HDEV, ULONG);
typedef APIRET (APIENTRY *PFNIOCTL)(HDEV, ULONG, PVOID);

enum DEVCLASS { DC_CHAR, DC_BLOCK, DC_NET };

APIRET APIENTRY DevOpen(PSZ pszName, PHDEV phdev);
APIRET APIENTRY DevClose(HDEV hdev);
extern ULONG ulDeviceCount;

typedef struct _UNITINFO {
   WORD   wUnit;
   WORD   wFlags;
   ULONG  cSectors;
   USHORT cbSector;
} UNITINFO, *PUNITINFO;

/* The widths 1 + 1 + 1 + 13 fill one 16-bit USHORT exactly. */
typedef struct {
   USHORT fReady     : 1;
   USHORT fBusy      : 1;
   USHORT fError     : 1;
   USHORT usReserved : 13;
} DEVSTATUS;

/* The first four widths, 6 + 6 + 5 + 15, fill one 32-bit ULONG, so ulYear starts at offset 4. */
typedef struct _TIMESTAMP {
   ULONG fSeconds : 6;
   ULONG fMinutes : 6;
   ULONG fHours   : 5;
   ULONG fDays    : 15;
   ULONG ulYear;
} TIMESTAMP;

typedef union _DEVADDR {
   ULONG  ulLinear;
   USHORT ausParts[2];
   BYTE   abRaw[4];
   PVOID  pv;
} DEVADDR, *PDEVADDR;

/* With 4-byte pointers and pack(1), start lies at offset 20 and status at 24, for 26 bytes without
   tail padding. */
struct _REQUEST {
   BYTE      bCommand;
   BYTE      bUnit;
   WORD      wStatus;
   PBYTE     pbBuffer;
   ULONG     cbBuffer;
   /* The link uses the tag because the REQUEST typedef is declared only after the body. */
   struct _REQUEST *pNext;
   PFNIRQ    pfnDone;
   union {
      ULONG  ulSector;
      BYTE   abSector[4];
   } start;
   DEVSTATUS status;
};
typedef struct _REQUEST REQUEST, *PREQUEST;

typedef struct _DEVICE {
   HDEV          hdev;
   CHAR          szName[16];
   enum DEVCLASS cls;
   /* Four elements of 10 packed bytes each (2 + 2 + 4 + 2), 40 in all. */
   UNITINFO      aUnits[2 * 2];
   ULONG         cUnits;
   PFNIOCTL      pfnIoctl;
   VOID          (*pfnReset)(HDEV);
   /* An array of two pointers, not a pointer to an array. */
   CHAR          *apszAlias[2];
   PPVOID        ppvContext;
   struct _QUEUE {
      PREQUEST   pFirst;
      PREQUEST   pLast;
      ULONG      cRequests;
   } queue;
   TIMESTAMP     tsOpened;
   DEVADDR       addr;
   /* A 4-byte DEVADDR gives 4 * 2 + 1 = 9 bytes, so a new size for that union moves the members
      below. */
   BYTE          abScratch[sizeof(DEVADDR) * 2 + 1];
   unsigned      uGeneration;
   unsigned long ulChecksum;
} DEVICE, *PDEVICE;
typedef struct _DEVICE DEVICECOPY;

APIRET APIENTRY DevRequest(PDEVICE pdev, PREQUEST preq);

#endif
