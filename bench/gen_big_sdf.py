#!/usr/bin/env python3
"""Writes a definition file of exactly N structure records, for timing the tools on
more records than vx's tables hold.

usage: gen_big_sdf.py SOURCE.sdf N OUT.sdf

The structure records of SOURCE.sdf (a file vx wrote, e.g. from gen_header.py)
are repeated in order until there are N; each repetition after the first gets
a suffix "_rK" on its record and member type names where they fit in a name
field, so names stay mostly distinct. The type table of SOURCE.sdf is kept.
"""
import struct
import sys

HEADER, STRUCT, MEMBER, TYPE = 56, 100, 132, 108


def records(data):
    """The structure records with their members as byte strings, and the type table."""
    count = struct.unpack_from("<i", data, 0)[0]
    at, out = HEADER, []
    for _ in range(count):
        members = struct.unpack_from("<i", data, at + 72)[0]
        end = at + STRUCT + members * MEMBER
        out.append(data[at:end])
        at = end
    return out, data[at:]


def renamed(field, width, suffix):
    """A NUL-padded text field with suffix appended when it fits."""
    text = field.split(b"\0", 1)[0]
    if len(text) + len(suffix) < width and text and not text.startswith(b"{"):
        text += suffix
    return text.ljust(width, b"\0")


def repeat(record, k):
    """Record k of the repetition: names of the record and of nested holders suffixed."""
    if k == 0:
        return record
    suffix = b"_r%d" % k
    out = bytearray(record)
    out[0:33] = renamed(bytes(out[0:33]), 33, suffix)
    members = struct.unpack_from("<i", record, 72)[0]
    for m in range(members):
        at = STRUCT + m * MEMBER
        name, type_name = bytes(out[at:at + 33]), bytes(out[at + 33:at + 100])
        if name.split(b"\0")[0] == type_name.split(b"\0")[0]:  # a holder of a nested aggregate
            out[at:at + 33] = renamed(name, 33, suffix)
            out[at + 33:at + 100] = renamed(type_name, 67, suffix)
    return bytes(out)


def main():
    source, n, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = open(source, "rb").read()
    recs, types = records(data)
    body = bytearray()
    for i in range(n):
        body += repeat(recs[i % len(recs)], i // len(recs))
    header = struct.pack("<ii", n, struct.unpack_from("<i", data, 4)[0]) + bytes(HEADER - 8)
    open(target, "wb").write(header + body + types)


main()
