/* The C checks after the header as it is: a structure only a pointer typedef
   names (the listing writes it under a name of its own), a member a macro of
   the header renames after it, padding, a bit-field. */
typedef struct {
  char c;
  int i;
} *PANON;
struct port {
  char kind;
  int SetPort;
  unsigned flag : 1;
};
#define SetPort SetPortA
