/* A structure without a name, only the type of an object: no record can stand for it. */
extern struct {
  int a;
} obj;
struct kept {
  int k;
};
