/* vx keeps 32 characters of a name: a longer one is cut, the same at its
   definition and at every use, and one cut like an earlier name gets a
   number in its last characters. */
typedef struct _SYSTEM_PROCESSOR_INFORMATION_EXTENDED {
    unsigned long mask;
} SYSTEM_PROCESSOR_INFORMATION_EXTENDED;
typedef struct _SYSTEM_PROCESSOR_INFORMATION_EXTENDED_TWO {
    unsigned short level;
} SYSTEM_PROCESSOR_INFORMATION_EXTENDED_TWO;
typedef unsigned long ULONG_WITH_A_VERY_LONG_NAME_OF_ITS_OWN;
struct holder {
    SYSTEM_PROCESSOR_INFORMATION_EXTENDED one;
    SYSTEM_PROCESSOR_INFORMATION_EXTENDED_TWO two;
    struct _SYSTEM_PROCESSOR_INFORMATION_EXTENDED_TWO three;
    ULONG_WITH_A_VERY_LONG_NAME_OF_ITS_OWN value;
    long a_member_name_that_is_longer_than_vx_keeps;
};
/* A name of exactly 32 characters, and a longer one that begins with it. */
typedef struct DISPLAY_TARGET_DEVICE_NAME_OF_32_FLAGS {
    unsigned long value;
} DISPLAY_TARGET_DEVICE_NAME_OF_32_FLAGS;
typedef struct DISPLAY_TARGET_DEVICE_NAME_OF_32 {
    DISPLAY_TARGET_DEVICE_NAME_OF_32_FLAGS flags;
    unsigned short id;
} DISPLAY_TARGET_DEVICE_NAME_OF_32;
