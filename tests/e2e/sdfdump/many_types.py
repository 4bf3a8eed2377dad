"""Writes a valid definition file of one structure and N types, as vx writes
them, for the tests of sdfdump on large files.

usage: many_types.py OUT.sdf N
"""
import struct
import sys


def field(text, width):
    data = text.encode()
    return data + b"\0" * (width - len(data))


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    with open(path, "wb") as out:
        out.write(struct.pack("<ii", 1, count) + b"\0" * 48)
        out.write(field("_S", 33) + field("", 35) + struct.pack("<ii", 4, 1) + b"\x01\x00" + b"\0" * 22)
        out.write(field("a", 33) + field("ULONG", 67) + struct.pack("<ii", 4, 0) + bytes([1, 0, 0, 0, 0, 1]) + b"\0" * 18)
        chunk = []
        for index in range(count):
            chunk.append(field("TYPE_NAME_%08d" % index, 33) + field("ULONG", 35) + struct.pack("<ii", 4, 0) + b"\0" * 32)
            if len(chunk) == 10000:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))
        out.write(b"\0" * 108)


if __name__ == "__main__":
    main()
