/* Function pointers are 4-byte pointers under their own names, whatever they
   return or take. */
typedef struct _FILE_OPS FILE_OPS;
typedef int (*OPEN_FN)(const char *name, int flags);
typedef void *(*ALLOC_FN)(unsigned long size);
struct _FILE_OPS {
    OPEN_FN open;
    ALLOC_FN alloc;
    char *(*name_of)(int handle);
    int (*read)(int handle, char buffer[64], unsigned long size);
    void (*callbacks[3])(void);
    int (**indirect)(void);
    int (*table)[4];
    FILE_OPS *next;
};
