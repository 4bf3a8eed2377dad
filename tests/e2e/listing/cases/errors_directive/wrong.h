#ifndef _WIN64
#error this header needs a 64-bit target
#endif
