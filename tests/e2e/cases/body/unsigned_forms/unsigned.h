/* Plain unsigned means unsigned int, so bExtra is four such integers and fReady one bit. */
struct _UNSIGNED {
   unsigned long  ulX;
   unsigned char  bFlags;
   unsigned       bExtra[4];
   unsigned       fReady : 1;
   unsigned int   ui;
   unsigned;
   unsignedUCHAR  glued;
   unsigned char *pb;
};
