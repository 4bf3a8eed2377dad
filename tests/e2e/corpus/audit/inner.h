/* A header that packs its own structures, as pshpack4.h does: the audit must drop its pragma too. */
#pragma pack(push, 4)
struct inner {
  char kind;
  int count;
};
#pragma pack(pop)
