/* Two ints from one joined declaration: with 4-byte int, x lies at 0 and y at 4. */
struct point { int x, y; };
