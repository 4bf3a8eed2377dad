/* packed.h: the header's own packing does not change what the check compares with */
#pragma pack(push, 4)
typedef struct _LOOSE {
   UCHAR b;
   ULONG ul;
} LOOSE;
  #  pragma pack(pop)
