#!/usr/bin/env python3
"""Prints a header that stresses the name index of vx with K of one pattern.

usage: gen_growth.py repeated K
       gen_growth.py colliding K

repeated:  K structures tagged S, then K empty definitions of S. Every
           structure adds a slot named S; every empty definition renames
           the slot after the last one to S again (vx writes no record for it).
colliding: K scalar typedefs and K structures, each structure with a member of
           one of the typedefs. The names are crafted so that the hash of the
           name index of vx before its rewrite (kept below as old_bucket) puts
           all of them into one short stretch of buckets: 8 characters whose
           last two that hash never looked at. A hash that mixes every byte
           spreads them over the whole table.

Both write 2 K definitions. The header ends, like those of gen_header.py, with
the structure records and types (the 21 built-in ones included) that vx must
end up with. K stays below the 10000 slots of each table.
"""
import sys

MASK64 = (1 << 64) - 1
BUCKETS = 32768
BUILTIN_TYPES = 21
# Characters of the two last positions of a crafted name.
SUFFIX_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"
PREFIX_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
WINDOW = 8  # the buckets in which every prefix of one pattern must start


def old_bucket(name):
    """The bucket vx's former hashName gave a name: 8-byte chunks, each xored
    in and multiplied, the high half folded down once per chunk."""
    data = name.encode()
    value = 0x9E3779B97F4A7C15 ^ len(data)
    for at in range(0, len(data), 8):
        chunk = int.from_bytes(data[at:at + 8], "little")
        value = ((value ^ chunk) * 0xFF51AFD7ED558CCD) & MASK64
        value ^= value >> 32
    return value & (BUCKETS - 1)


def prefixes(first, count, window_start):
    """count six-character prefixes beginning with first, in the order found,
    whose names all start in the buckets window_start .. window_start + WINDOW."""
    found = []
    number = 0
    while len(found) < count:
        rest, number = number, number + 1
        letters = []
        for _ in range(5):
            rest, digit = divmod(rest, len(PREFIX_CHARACTERS))
            letters.append(PREFIX_CHARACTERS[digit])
        prefix = first + "".join(letters)
        if (old_bucket(prefix + "AA") - window_start) % BUCKETS < WINDOW:
            found.append(prefix)
    return found


def crafted_names(first, count, window_start):
    """count distinct names of 8 characters that the former hash put in one stretch."""
    per_prefix = len(SUFFIX_CHARACTERS) ** 2
    names = []
    for prefix in prefixes(first, (count + per_prefix - 1) // per_prefix, window_start):
        for one in SUFFIX_CHARACTERS:
            for two in SUFFIX_CHARACTERS:
                names.append(prefix + one + two)
    return names[:count]


def repeated(count):
    lines = []
    for number in range(count):
        lines += ["struct S {", f"  ULONG ulValue{number % 10};", "  USHORT usFlags;", "};", ""]
    for _ in range(count):
        lines += ["struct S {", "};", ""]
    return lines, count, BUILTIN_TYPES


def colliding(count):
    window_start = old_bucket("TAAAAAAA")
    type_names = crafted_names("T", count, window_start)
    struct_names = crafted_names("S", count, window_start)
    lines = [f"typedef ULONG {name};" for name in type_names] + [""]
    for type_name, struct_name in zip(type_names, struct_names):
        lines += [f"struct {struct_name} {{", f"  {type_name} value;", "  USHORT usFlags;", "};", ""]
    return lines, count, BUILTIN_TYPES + count


def main(argv):
    patterns = {"repeated": repeated, "colliding": colliding}
    if len(argv) != 3 or argv[1] not in patterns or not argv[2].isdigit() or not 1 <= int(argv[2]) < 10000:
        sys.stderr.write("usage: gen_growth.py repeated|colliding K   (1 <= K < 10000)\n")
        return 2
    lines, records, types = patterns[argv[1]](int(argv[2]))
    guard = ["#ifndef BENCH_HEADER_H", "#define BENCH_HEADER_H",
             f"#define BENCH_RECORDS {records}", f"#define BENCH_TYPES {types}", ""]
    sys.stdout.write("\n".join(guard + lines + ["#endif", ""]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
