/* Members of types vx has no word for: each is written as its bytes, with a warning. */
typedef long double LD;
struct _ODD {
    long double ldValue;
    LD aldPair[2];
    _Complex float cfValue;
    float __attribute__((vector_size(16))) vfQuad;
    _Complex double *pcdValue;
    ULONG ulLast;
};
