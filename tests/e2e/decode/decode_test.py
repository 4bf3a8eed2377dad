#!/usr/bin/env python3
"""End-to-end checks of sdfdump --decode: forms.h compiled by vx, data bytes
written here field by field, and the decoded values compared with the values
written; then seek, skip, count, standard input, data cut short, and the
messages and statuses of bad input.

usage: decode_test.py VX SDFDUMP [--update]
--update rewrites forms.decode.txt, the expected text of one decode (review it).
"""
import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


class Record:
    """The bytes of one record and the value each member should decode to, by path."""

    def __init__(self):
        self.data = bytearray()
        self.values = {}

    def put(self, path, fmt, value, shown=None):
        self.data += struct.pack("<" + fmt, value)
        self.values[path] = value if shown is None else shown

    def unit(self, fmt, fields):
        """One bit-field unit: fields are (path, width, value), from the least significant bit up."""
        bits, position = 0, 0
        for path, width, value in fields:
            bits |= (value & ((1 << width) - 1)) << position
            position += width
            self.values[path] = value
        self.data += struct.pack("<" + fmt, bits & ((1 << (8 * struct.calcsize(fmt))) - 1))


def forms_record(seg16, serial):
    """A _FORMS record; under /16 the plain pointer typedef PSZ is 2 bytes."""
    r = Record()
    r.put("bType", "B", 0xFE)
    r.put("chSigned", "b", -3)
    r.put("usFlags", "H", 0x8001)
    r.put("sDelta", "h", -300)
    # COUNT2 -> COUNT -> ULONG2 -> long: vx keeps "long" as the base of "unsigned long".
    r.put("cItems", "l", -7 - serial)
    r.unit("H", [("day", 5, 22), ("month", 4, 12), ("year", 7, 46)])
    # Two declarators in one member record: its value covers both, its parts each.
    r.unit("H", [("fLow, fHigh.fLow", 3, 5), ("fLow, fHigh.fHigh", 13, 4097)])
    r.values["fLow, fHigh"] = 5 | (4097 << 3)
    r.unit("I", [("lLow", 4, 0xE), ("lHigh", 28, 0xFFFFC18)])  # signed: -2 and -1000
    r.values["lLow"], r.values["lHigh"] = -2, -1000
    # fB's 20 bits reach 8 bits past the unit: only its low 12 bits are in the record.
    r.unit("I", [("fA", 20, 0xABCDE), ("fB", 12, 0x123)])
    r.put("iValue", "i", -123456)
    r.put("dValue", "d", 2.5)
    r.put("fValue", "d", -0.125)
    r.data += b"LAYOUT\0x"
    r.values["szName"] = "LAYOUT"
    for index, value in enumerate([1 + serial, 0xFFFFFFFF, 3]):
        r.put(f"aulTable[{index}]", "I", value)
    for index, (x, y) in enumerate([(-1, 2), (3, -4)]):
        r.put(f"aptCorners[{index}].x", "l", x)
        r.put(f"aptCorners[{index}].y", "l", y)
    r.put("ptTagged.x", "l", 10)
    r.put("ptTagged.y", "l", 20)
    r.put("pszText", "H" if seg16 else "I", 0x1000 if seg16 else 0x00401000)
    r.put("pszFar", "I", 0x12345678)
    r.put("apszList[0]", "I", 0x1000)
    r.put("apszList[1]", "I", 0x2000)
    r.put("pptNext", "I", 0)
    # A pointer to PSZ is 4 bytes, also when /16 makes PSZ 2; three PSZ are 6 bytes then.
    r.put("ppszText", "I", 0x00403000)
    for index in range(3):
        r.put(f"apszTriple[{index}]", "H" if seg16 else "I", 0x1100 * (index + 1))
    r.put("color", "I", 1)
    r.values["empty"] = None  # a nested enum body: size 0, raw bytes
    r.put("overlay.ulWhole", "I", 0x11223344)
    r.values.update({"overlay.ausHalves[0]": 0x3344, "overlay.ausHalves[1]": 0x1122,
                     # bytes that are no text are shown as bytes
                     "overlay.abBytes[0]": 0x44, "overlay.abBytes[1]": 0x33, "overlay.abBytes[2]": 0x22,
                     "overlay.abBytes[3]": 0x11})
    r.put("_INNER.usKind", "H", 7)
    r.put("_INNER.ulValue", "I", 0xDEADBEEF)
    return r


def spellings_record():
    """A _SPELLINGS record: 64-bit integers, singles and unsigned typedefs, all near their extremes."""
    r = Record()
    r.put("llSigned", "q", -(1 << 62) - 5)
    r.put("llChain", "q", -2)
    r.put("llDirect", "q", (1 << 63) - 1)
    r.put("ullUnsigned", "Q", (1 << 64) - 2)
    r.put("ullChain", "Q", 1 << 63)
    r.put("fSingle", "f", 0.1, shown=0.1)  # shown as the single it is, not as 0.10000000149011612
    r.put("fChain", "f", -1.5)
    r.put("fDirect", "f", 3.0e38, shown=3e38)
    r.put("aullPair[0]", "Q", 7)
    r.put("aullPair[1]", "Q", (1 << 64) - 1)
    r.unit("Q", [("llBits", 12, -3)])
    r.values["llBits"] = -3
    for path, fmt, value in [("uiValue", "I", 0xFFFFFFFE), ("ulValue", "I", 0xFFFFFFFD), ("usValue", "H", 0xFFFE),
                             ("ucValue", "B", 0xFE), ("ulTail", "I", 0x80000000), ("usTail", "H", 0x8000),
                             ("ucTail", "B", 0x80), ("ulLong", "I", 0xFFFFFFFF), ("uValue", "I", 0x80000001)]:
        r.put(path, fmt, value)
    return r


def flatten(members, prefix=""):
    """Decoded members as {path: value}; nested records and arrays are walked."""
    out = {}
    for member in members:
        path = prefix + member["name"]
        value = member["value"]
        for part in member.get("parts", []):
            out[path + "." + part["name"]] = part["value"]
        if isinstance(value, dict):
            out.update(flatten(value["members"], path + "."))
        elif isinstance(value, list):
            for index, element in enumerate(value):
                if isinstance(element, dict):
                    out.update(flatten(element["members"], f"{path}[{index}]."))
                else:
                    out[f"{path}[{index}]"] = element
        else:
            out[path] = value
    return out


def run(sdfdump, args, cwd, stdin=b""):
    result = subprocess.run([sdfdump] + args, cwd=cwd, input=stdin, capture_output=True)
    return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")


def compile_forms(vx, directory, options):
    os.makedirs(directory)
    shutil.copy(os.path.join(HERE, "forms.h"), directory)
    subprocess.run([vx, "/f:forms.h"] + options, cwd=directory, capture_output=True, check=True)


def members_by_name(record):
    return {member["name"]: member for member in record["members"]}


def check_values(sdfdump, work, seg16):
    """The values, offsets and marks of one record, under one option set."""
    directory = os.path.join(work, "seg16" if seg16 else "plain")
    compile_forms(sdfdump_vx, directory, ["/16"] if seg16 else [])
    record = forms_record(seg16, 0)
    with open(os.path.join(directory, "forms.bin"), "wb") as data:
        data.write(record.data)
    status, out, err = run(sdfdump, ["--decode", "_FORMS", "--json", "forms.sdf", "forms.bin"], directory)
    label = "/16" if seg16 else "plain"
    check(f"{label}: status and stderr", (status, err), (0, ""))
    decoded = json.loads(out)
    check(f"{label}: one record of the data's size", [(r["struct"], r["offset"], r["size"]) for r in decoded],
          [("_FORMS", 0, len(record.data))])
    values = flatten(decoded[0]["members"])
    for path, value in record.values.items():
        check(f"{label}: value of {path}", values.get(path, "absent"), value)
    members = members_by_name(decoded[0])
    check(f"{label}: bit-field marks", [(members[n]["bit"], members[n]["bits"]) for n in ("day", "month", "year", "fB")],
          [(0, 5), (5, 4), (9, 7), (20, 12)])
    check(f"{label}: dropped bits", members["fB"].get("dropped"), 8)
    check(f"{label}: the parts of a joined bit-field",
          [(p["name"], p["bit"], p["bits"], p["value"]) for p in members["fLow, fHigh"]["parts"]],
          [("fLow", 0, 3, 5), ("fHigh", 3, 13, 4097)])
    pointers = ("pszText", "pszFar", "apszList", "pptNext", "ppszText", "apszTriple")
    check(f"{label}: pointer marks", [members[n].get("pointer") for n in pointers], [True] * len(pointers))
    check(f"{label}: a string's raw bytes", members["szName"]["raw"], "4c41594f55540078")
    check(f"{label}: the nested enum's raw bytes", (members["empty"]["size"], members["empty"]["raw"]), (0, ""))
    check(f"{label}: the union mark", members["overlay"]["value"].get("union"), True)
    offsets = [member["offset"] for member in members["overlay"]["value"]["members"]]
    check(f"{label}: union members over the same bytes", offsets, [members["overlay"]["offset"]] * 3)
    return directory, record


def check_text(sdfdump, directory, update):
    """One decode as text against the expectation beside this script."""
    status, out, err = run(sdfdump, ["--decode", "_FORMS", "forms.sdf", "forms.bin"], directory)
    expected_path = os.path.join(HERE, "forms.decode.txt")
    if update:
        with open(expected_path, "w") as expected:
            expected.write(out)
    with open(expected_path) as expected:
        check("text of one decode", (status, out, err), (0, expected.read(), ""))


def check_records(sdfdump, work):
    """--seek, --skip, --count, standard input and data cut short."""
    directory = os.path.join(work, "plain")
    records = [forms_record(False, serial) for serial in range(3)]
    size = len(records[0].data)
    prefix = b"JUNK123"
    stream = prefix + b"".join(r.data for r in records)
    with open(os.path.join(directory, "three.bin"), "wb") as data:
        data.write(stream + b"tail!")

    def decode(args, stdin=None):
        source = "-" if stdin is not None else "three.bin"
        status, out, err = run(sdfdump, ["--decode", "_FORMS", "--json"] + args + ["forms.sdf", source], directory,
                               stdin or b"")
        return status, (json.loads(out) if out else None), err

    def firsts(decoded):
        return [(r["offset"], flatten(r["members"])["aulTable[0]"]) for r in decoded]

    status, decoded, err = decode(["--seek", "7", "--count", "0"])
    check("--count 0: every whole record", (status, firsts(decoded)), (0, [(7, 1), (7 + size, 2), (7 + 2 * size, 3)]))
    check("--count 0: the bytes left over", err, "sdfdump: three.bin: 5 bytes after the last whole record left undecoded\n")
    status, decoded, err = decode(["--seek", "0x7", "--skip", "1", "--count", "2"])
    check("--skip 1 --count 2", (status, firsts(decoded), err), (0, [(7 + size, 2), (7 + 2 * size, 3)], ""))
    status, decoded, err = decode(["--seek", "7", "--skip", "2", "--count", "0"], stdin=stream)
    check("standard input, seek and skip read over", (status, firsts(decoded), err), (0, [(7 + 2 * size, 3)], ""))

    status, decoded, err = decode(["--seek", "7", "--skip", "1", "--count", "3"])
    check("--count past the data: status", status, 1)
    check("--count past the data: the records that are there", len(decoded), 3)
    missing = [m["name"] for m in decoded[2]["members"] if m.get("missing")]
    check("--count past the data: the members of the cut record that are missing",
          missing[:1] + missing[-1:], ["sDelta", "_INNER"])  # 5 bytes: up to usFlags
    check("--count past the data: message", err,
          f'sdfdump: three.bin: the data ({len(stream) + 5} bytes) ends inside the record of "_FORMS" at byte '
          f"{7 + 3 * size}: members past its end are marked missing\n")

    # The cut falls inside ptTagged (bytes 78 to 85): its x is there, its y is not.
    status, decoded, err = decode(["--count", "2"], stdin=records[0].data[:82])
    shown = flatten(decoded[0]["members"])
    check("data cut at byte 82: status and message", (status, err),
          (1, 'sdfdump: standard input: the data (82 bytes) ends inside the record of "_FORMS" at byte 0: '
              "members past its end are marked missing\n"))
    check("data cut at byte 82: members before the cut", (shown["szName"], shown["aptCorners[1].y"], shown["ptTagged.x"]),
          ("LAYOUT", -4, 10))
    members = members_by_name(decoded[0])
    tagged = members_by_name(members["ptTagged"]["value"])
    check("data cut at byte 82: the members past the cut",
          [tagged["y"].get("missing"), members["pszText"].get("missing"), members["_INNER"].get("missing")], [True] * 3)

    status, decoded, err = decode(["--count", "2"], stdin=records[0].data)
    check("the data ends after one of two records", (status, len(decoded), err),
          (1, 1, 'sdfdump: standard input: the data ends after 1 of 2 records of "_FORMS"\n'))


def check_spellings(sdfdump, work):
    """Types by the end of their chain of base names: 64-bit integers, singles, unsigned built-ins."""
    directory = os.path.join(work, "spellings")
    os.makedirs(directory)
    shutil.copy(os.path.join(HERE, "spellings.h"), directory)
    subprocess.run([sdfdump_vx, "/f:spellings.h"], cwd=directory, capture_output=True, check=True)
    record = spellings_record()
    with open(os.path.join(directory, "spellings.bin"), "wb") as data:
        data.write(record.data)
    status, out, err = run(sdfdump, ["--decode", "_SPELLINGS", "--json", "spellings.sdf", "spellings.bin"], directory)
    check("spellings: status and stderr", (status, err), (0, ""))
    decoded = json.loads(out)
    check("spellings: one record of the data's size", decoded[0]["size"], len(record.data))
    values = flatten(decoded[0]["members"])
    for path, value in record.values.items():
        check(f"spellings: value of {path}", values.get(path, "absent"), value)
    status, out, err = run(sdfdump, ["--decode", "_SPELLINGS", "spellings.sdf", "spellings.bin"], directory)
    lines = [line.strip() for line in out.splitlines()]
    for expected in ['offset 0 (0x0) name "llSigned" type "LONGLONG" -4611686018427387909 (0xbffffffffffffffb)',
                     'offset 24 (0x18) name "ullUnsigned" type "ULONGLONG" 18446744073709551614 (0xfffffffffffffffe)',
                     'offset 40 (0x28) name "fSingle" type "FLOAT" 0.1']:
        check("spellings: the line " + expected, expected in lines, True)


def write_sdf(path, structs, types):
    """A definition file of records that vx would not write: structs are
    (name, size, [(member, type, size, offset)]), types (name, size)."""
    def text(value, width):
        return value.encode().ljust(width, b"\0")
    body = b""
    for name, size, members in structs:
        body += text(name, 33) + text("", 35) + struct.pack("<iiBB", size, len(members), 1, 0) + bytes(22)
        for member, type_name, member_size, offset in members:
            body += (text(member, 33) + text(type_name, 67) + struct.pack("<iiB", member_size, offset, 1) + bytes(2) +
                     bytes([0, 0, 1]) + bytes(18))
    table = b"".join(text(name, 33) + text("", 35) + struct.pack("<ii", size, 0) + bytes(32) for name, size in types)
    with open(path, "wb") as out:
        out.write(struct.pack("<ii", len(structs), len(types)) + bytes(48) + body + table + bytes(108))


def streamed_size(args, cwd):
    """Runs sdfdump and counts the bytes of its output as they come, keeping none."""
    process = subprocess.Popen(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    size = 0
    while chunk := process.stdout.read(1 << 20):
        size += len(chunk)
    err = process.stderr.read().decode("latin-1")
    return process.wait(), size, err


def check_bounds(sdfdump, work):
    """A damaged file whose records hold each other 100 times over, three deep,
    every member over the same 500 bytes: a million raw values of 500 bytes,
    cut at the bytes bound. A record of size 0 asked for many times: decoded once."""
    directory = os.path.join(work, "bounds")
    os.makedirs(directory)
    levels = [(f"_L{level}", 500, [(f"m{index}", f"_L{level + 1}" if level < 2 else "RAW", 500, 0) for index in range(100)])
              for level in range(3)]
    write_sdf(os.path.join(directory, "overlay.sdf"), levels + [("_ZERO", 0, [("empty", "NONE", 0, 0)])],
              [("RAW", 500), ("NONE", 0)])
    with open(os.path.join(directory, "overlay.bin"), "wb") as data:
        data.write(bytes(range(250)) * 2)
    status, size, err = streamed_size([sdfdump, "--decode", "_L0", "overlay.sdf", "overlay.bin"], directory)
    check("overlying wide members: status and message", (status, err),
          (1, "sdfdump: record at byte 0: more than 268435456 bytes of output, the rest left out\n"))
    check("overlying wide members: the output within the bound", 200 << 20 < size <= 256 << 20, True)
    status, out, err = run(sdfdump, ["--decode", "_ZERO", "--json", "--count", "1000000000", "overlay.sdf", "overlay.bin"],
                           directory)
    check("a record of size 0, many asked for", (status, len(json.loads(out)), err),
          (0, 1, 'sdfdump: "_ZERO" has size 0: its records all lie over the same bytes, decoded once\n'))


def check_streaming(sdfdump, work):
    """Records from a pipe are written as they come: the second record is sent
    only once the first one's text has arrived."""
    directory = os.path.join(work, "plain")
    records = [forms_record(False, serial) for serial in range(2)]
    process = subprocess.Popen([sdfdump, "--decode", "_FORMS", "--count", "2", "forms.sdf", "-"], cwd=directory,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdin.write(records[0].data)
    process.stdin.flush()
    first = b""
    while b'name "ulValue"' not in first and select.select([process.stdout], [], [], 10)[0]:
        chunk = os.read(process.stdout.fileno(), 65536)
        if not chunk:
            break
        first += chunk
    check("a record from a pipe written before the next one is sent", b'name "ulValue"' in first, True)
    process.stdin.write(records[1].data)
    process.stdin.close()
    rest = process.stdout.read()
    check("both records from a pipe", (process.wait(), (first + rest).count(b'struct "_FORMS"')), (0, 2))
    process.stderr.close()
    process.stdout.close()


def check_bad_input(sdfdump, work):
    directory = os.path.join(work, "plain")
    with open(os.path.join(directory, "damaged.sdf"), "wb") as damaged:
        damaged.write(open(os.path.join(directory, "forms.sdf"), "rb").read()[:-1])
    cases = [
        (["POINT", "forms.sdf", "forms.bin"], 0, ""),
        (["NOPE", "forms.sdf", "forms.bin"], 2, 'sdfdump: forms.sdf: no structure or type named "NOPE"\n'),
        (["PPOINT", "forms.sdf", "forms.bin"], 2, 'sdfdump: forms.sdf: type "PPOINT" does not resolve to a structure\n'),
        (["ULONG", "forms.sdf", "forms.bin"], 2, 'sdfdump: forms.sdf: type "ULONG" does not resolve to a structure\n'),
        (["_FORMS", "--seek", "100000", "forms.sdf", "forms.bin"], 2,
         "sdfdump: forms.bin: --seek 100000 lies past the end of the data (136 bytes)\n"),
        (["_FORMS", "--count", "-1", "forms.sdf", "forms.bin"], 2,
         'sdfdump: --count: not a number of 0 or more (decimal, or hex after 0x): "-1"\n'),
        (["_FORMS", "--seek", "12x", "forms.sdf", "forms.bin"], 2,
         'sdfdump: --seek: not a number of 0 or more (decimal, or hex after 0x): "12x"\n'),
        (["_FORMS", "--skip", "", "forms.sdf", "forms.bin"], 2,
         'sdfdump: --skip: not a number of 0 or more (decimal, or hex after 0x): ""\n'),
        (["_FORMS", "--skip", "99999999999999999999", "forms.sdf", "forms.bin"], 2,
         'sdfdump: --skip: not a number of 0 or more (decimal, or hex after 0x): "99999999999999999999"\n'),
        (["_FORMS", "--skip", "0xffffffffffffffff", "forms.sdf", "forms.bin"], 2,
         "sdfdump: --seek, --skip and --count reach past 64-bit offsets\n"),
        (["_FORMS", "damaged.sdf", "forms.bin"], 2,
         "sdfdump: damaged.sdf: file length 9011 does not match its counts (type table of 33 types expected at byte 5340)\n"),
        (["_FORMS", "forms.sdf", "nothing.bin"], 2, "sdfdump: nothing.bin: cannot open: No such file or directory\n"),
    ]
    for args, status, err in cases:
        actual_status, _, actual_err = run(sdfdump, ["--decode"] + args, directory)
        check("sdfdump --decode " + " ".join(args), (actual_status, actual_err), (status, err))
    usage_status, _, usage = run(sdfdump, ["--seek", "4", "forms.sdf"], directory)
    check("--seek without --decode", (usage_status, "usage: sdfdump" in usage), (2, True))
    usage_status, _, _ = run(sdfdump, ["--decode", "_FORMS", "forms.sdf"], directory)
    check("--decode without DATA", usage_status, 2)


def main():
    global sdfdump_vx
    sdfdump_vx, sdfdump = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    update = sys.argv[3:] == ["--update"]
    work = tempfile.mkdtemp()
    try:
        directory, _ = check_values(sdfdump, work, seg16=False)
        check_values(sdfdump, work, seg16=True)
        check_text(sdfdump, directory, update)
        check_records(sdfdump, work)
        check_streaming(sdfdump, work)
        check_spellings(sdfdump, work)
        check_bounds(sdfdump, work)
        check_bad_input(sdfdump, work)
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL", failure)
    print("PASS" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
