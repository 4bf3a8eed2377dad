/* The record is one ULONG, a type that must be declared beforehand. */
struct _APART {
   ULONG ulApart;
};
