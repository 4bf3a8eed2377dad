#!/usr/bin/env python3
"""Writes the damaged definition files that the decoder bench reads.

usage: damaged_sdf.py overlay SIZE WIDTH LEVELS OUT.sdf
         LEVELS records _L0 .. of WIDTH members each, every member at offset 0
         and of SIZE bytes holding the record below; the last level's members
         are of a SIZE-byte type that resolves to no built-in type (raw bytes
         when SIZE is not 1, 2, 4 or 8): WIDTH ** LEVELS values over the same bytes.
       damaged_sdf.py zero OUT.sdf
         one record _ZERO of size 0 with one member of size 0.
"""
import struct
import sys


def text(value, width):
    return value.encode().ljust(width, b"\0")


def structure(name, size, members):
    """A structure record and its member records; members are (name, type, size, offset)."""
    out = text(name, 33) + text("", 35) + struct.pack("<iiBB", size, len(members), 1, 0) + bytes(22)
    for member, type_name, member_size, offset in members:
        out += (text(member, 33) + text(type_name, 67) + struct.pack("<iiB", member_size, offset, 1) + bytes(2) +
                bytes([0, 0, 1]) + bytes(18))
    return out


def write(path, structs, types):
    table = b"".join(text(name, 33) + text("", 35) + struct.pack("<ii", size, 0) + bytes(32) for name, size in types)
    with open(path, "wb") as out:
        out.write(struct.pack("<ii", len(structs), len(types)) + bytes(48) + b"".join(structs) + table + bytes(108))


def main(args):
    if args[0] == "overlay":
        size, width, levels, path = int(args[1]), int(args[2]), int(args[3]), args[4]
        structs = [structure(f"_L{level}", size, [(f"m{index}", f"_L{level + 1}" if level + 1 < levels else "RAW", size, 0)
                                                   for index in range(width)]) for level in range(levels)]
        write(path, structs, [("RAW", size)])
    elif args[0] == "zero":
        write(args[1], [structure("_ZERO", 0, [("e", "NONE", 0, 0)])], [("NONE", 0)])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
