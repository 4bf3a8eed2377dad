/* The list after a closing brace declares variables of the type: A1 and A2 are objects, PA1 a
   pointer, PPA1 a pointer to a pointer. */
struct _A {
   ULONG a;
} A1, *PA1, ** PPA1 , A2 ;

struct _B {
   ULONG  b;
   USHORT c;
} B1,
  *PB1;

struct _C {
   UCHAR c;
}

;

struct _D {
   ULONG d;
} DARRAY[4];

union _E {
   ULONG e;
   UCHAR f;
} E1;

typedef struct {
   ULONG x;
} ANON;

typedef struct {
   ULONG x;
} ANON1, ANON2;

typedef struct {
   ULONG x;
} ANONP, *PANONP;
