/* An array typedef of a record under --model-rules: vx reads the typedef
   as one element of the record, and the structures using it stay. */
typedef struct { int a; } ARR3[3];
typedef struct POINT { short x, y; } PAIR[2];
struct USES { ARR3 three; PAIR pair; ARR3 more[2]; int last; };
