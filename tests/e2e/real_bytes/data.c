/* The program's records: initialised globals, whose bytes the test takes from .data. */
#include "records.h"

struct padded g_padded = {'A', -100000, 300};
struct wide g_wide = {'w', 2.5, -1234567890123LL, 'z'};
struct packed2 g_packed2 = {'p', 123456, -0.25, 200};
struct holder g_holder = {'h', {11}, {{22}, {-33}}, 65000};
struct flags g_flags = {'f', 5, 0x2AAAAAAA, -3, 2, -7, 'e', -8};
struct wide_bits g_wide_bits = {0x123456789AULL, -300000, 17};
union value g_value = {.d = 1.5};
struct node g_node = {(struct node *)0x1000, (char *)0x2000, BLUE, SMALL, {.number = 77}, {'x', -99}, {.i = -5}, 4321};
