#!/usr/bin/env python3
"""Prints a header dense in small records: N structures and unions of one to
four short members each, with a typedef name per record and a pointer typedef
for every other one, for measuring the memory the C reader takes per byte of
a header made mostly of member lines.

usage: gen_dense.py N

The same N always gives the same text. Members are scalars, arrays, pointers
and, now and then, a pair of bit-fields or an earlier record by value, so that the
reader takes every path of a field; the text is valid C behind bench/prelude.h.
"""
import sys

SCALARS = ["UCHAR", "USHORT", "ULONG", "CHAR", "SHORT", "LONG", "PVOID", "int", "char"]


def record(number):
    """The lines of the number-th record."""
    kind = "union" if number % 7 == 3 else "struct"
    lines = [f"typedef {kind} _D{number} {{"]
    for member in range(1 + number % 4):
        choice = (number * 5 + member * 3) % 11
        scalar = SCALARS[(number + member) % len(SCALARS)]
        if choice == 0 and number > 0:
            lines.append(f"  D{number - 1} r{member};")
        elif choice == 1 and member == 0:  # a pair that fills its unit from the record's start
            width = 1 + number % 31
            lines += [f"  ULONG f{member} : {width};", f"  ULONG g{member} : {32 - width};"]
        elif choice == 2:
            lines.append(f"  {scalar} a{member}[{2 + number % 5}];")
        elif choice == 3:
            lines.append(f"  {scalar} *p{member};")
        else:
            lines.append(f"  {scalar} m{member};")
    lines.append(f"}} D{number}" + (f", *PD{number};" if number % 2 == 0 else ";"))
    return lines


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    count = int(sys.argv[1])
    out = []
    for number in range(count):
        out += record(number)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
