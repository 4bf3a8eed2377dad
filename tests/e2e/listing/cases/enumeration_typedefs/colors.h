/* BLUE has no value of its own and follows GREEN = 5, so it is 6. */
typedef enum _COLOR { RED, GREEN = 5, BLUE } COLOR, *PCOLOR;
typedef enum { LOW, HIGH } LEVEL;
struct MODE {
    int i;
};
typedef enum { FAST } MODE;
typedef struct _PAINT {
    COLOR color;
    PCOLOR pcolor;
    LEVEL level;
    enum _COLOR back;
    /* Without the struct keyword this is the enum typedef, not struct MODE. */
    MODE mode;
    UCHAR b;
} PAINT;
