/* Pointers to characters, records, functions and arrays are gathered in one struct; PPSZ resolves
   through PSZ to CHAR **. */
typedef CHAR *PSZ;
typedef PSZ *PPSZ;

struct _NODE {
   char   *psz;
   char   *apsz[3];
   char   **ppsz;
   struct _NODE *pNext;
   union  _VALUE *pValue;
   void   (*pfnNotify)(ULONG);
   /* The parentheses make this one pointer to a four-char array, whereas apsz is an array of three
      pointers. */
   char   (*pRow)[4];
   unsigned long *pul;
   CHAR FAR *pch;
   PSZ    pszName;
   PPSZ   ppszList;
   ULONG  ulPlain;
};

union _PTRS {
   char *p;
   PSZ  *ppsz;
};
