struct _JOINED {
   ULONG ulA,
         ulB;
   ULONG ulC, ulD;
   USHORT usE,   

#joined, not passed over
   USHORT usF;
   ULONG ulG,
} JOINED;
   UCHAR last;
};
