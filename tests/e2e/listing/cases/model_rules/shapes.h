/* Floats are 4 bytes in C: the listing spells them through __vx_float32.
   An array typedef is its element type and dimension at every use. */
typedef float FLOAT;
typedef char NAME8[8];
typedef NAME8 NAMES[2];
typedef struct _SHAPE {
    float scale;
    FLOAT angle;
    double area;
    float corners[4];
    NAME8 name;
    NAME8 aliases[3];
    NAMES pair;
} SHAPE, *PSHAPE;
