/* DWORD is a plain unsigned int, while HANDLE can hold any object address. */
typedef unsigned int DWORD;
typedef void *HANDLE;
#define NAMELESS
