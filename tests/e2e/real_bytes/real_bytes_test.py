#!/usr/bin/env python3
"""Real bytes through vx-header's file, for each 32-bit target.

data.c initialises globals of the records of records.h; clang compiles it for
i686-linux-gnu and for i686-w64-mingw32, and the bytes of the object's .data
section (objcopy -O binary -j .data) are what the program holds. vx-header
writes the definition file of records.h for the same target (the target's
layout, its default), and `sdfdump --decode TYPE --seek OFFSET --json` of each
global, at the offset nm gives its symbol, must show every member of
expected.txt with the value the program holds, and no member expected.txt does
not name (padding members are not data). On ELF the decoded size must be the
symbol's, clang's sizeof.

usage: real_bytes_test.py VX_HEADER SDFDUMP
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))
TARGETS = ("i686-linux-gnu", "i686-w64-mingw32")
PADDING_PREFIX = "__vx_pad"
FILLER_PREFIX = "__vx_fill"

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def run(command, directory):
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True, errors="replace",
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout, result.stderr


# The globals of expected.txt in order: (symbol, type, [(path, value text)]).
def read_expected():
    globals_ = []
    with open(os.path.join(HERE, "expected.txt")) as stream:
        for line in stream:
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith(" "):
                path, value = line.split()
                globals_[-1][2].append((path, value))
            else:
                symbol, type_name = line.split()
                globals_.append((symbol, type_name, []))
    return globals_


# The defined data symbols of an object: name (without the leading _ of COFF) -> (offset, size or None).
def data_symbols(tool, obj, directory):
    status, out, err = run([tool, "-S", obj], directory)
    if status != 0:
        fail("%s %s: %s" % (tool, obj, err))
    symbols = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] == "D":
            symbols[parts[3].lstrip("_")] = (int(parts[0], 16), int(parts[1], 16))
        elif len(parts) == 3 and parts[1] == "D":
            symbols[parts[2].lstrip("_")] = (int(parts[0], 16), None)
    return symbols


# The decoded members of a record as {path: JSON member}, padding and fillers left out.
def flatten(members, prefix, into):
    for member in members:
        name = member["name"]
        if name.startswith(PADDING_PREFIX) or name.startswith(FILLER_PREFIX) or member.get("padding"):
            continue
        flatten_value(member, member.get("value"), prefix + name, into)


def flatten_value(member, value, path, into):
    if isinstance(value, dict) and "members" in value:
        flatten(value["members"], path + ".", into)
    elif isinstance(value, list):
        for index, element in enumerate(value):
            flatten_value(member, element, "%s[%d]" % (path, index), into)
    else:
        into[path] = value


# True when the decoded member name is the member path or one of its elements
# (an array of characters that holds no text is shown element by element).
def covered(path, name):
    return name == path or name.startswith(path + "[")


# True when a decoded value is the value text of expected.txt.
def same_value(decoded, wanted):
    if wanted == "*":
        return True
    if isinstance(decoded, bool) or not isinstance(decoded, (int, float)):
        return False
    if "." in wanted:
        return float(decoded) == float(wanted)
    return decoded == int(wanted, 0)


def test_target(target, tools, expected, work):
    directory = os.path.join(work, target)
    os.mkdir(directory)
    for name in ("records.h", "data.c"):
        shutil.copy(os.path.join(HERE, name), directory)
    status, _, err = run(["clang", "-target", target, "-ffreestanding", "-c", "data.c", "-o", "data.o"], directory)
    if status != 0:
        return fail("%s: clang -c data.c: %s" % (target, err))
    status, _, err = run([tools["objcopy"], "-O", "binary", "-j", ".data", "data.o", "data.bin"], directory)
    if status != 0:
        return fail("%s: objcopy: %s" % (target, err))
    symbols = data_symbols(tools["nm"], "data.o", directory)
    status, _, err = run([tools["header"], "--target", target, "records.h", "-o", "records.sdf"], directory)
    if status != 0:
        return fail("%s: vx-header: status %d: %s" % (target, status, err))
    for symbol, type_name, values in expected:
        if symbol not in symbols:
            fail("%s: %s is not a data symbol of the object" % (target, symbol))
            continue
        offset, size = symbols[symbol]
        status, out, err = run([tools["sdfdump"], "--decode", type_name, "--seek", str(offset), "--json",
                                "records.sdf", "data.bin"], directory)
        if status != 0:
            fail("%s: decode %s at %d: status %d: %s" % (target, type_name, offset, status, err))
            continue
        record = json.loads(out)[0]
        if size is not None and record["size"] != size:
            fail("%s: %s: the file's %s has %d bytes, the program's %d" % (target, symbol, type_name, record["size"], size))
        decoded = {}
        flatten(record["members"], "", decoded)
        for path, wanted in values:
            if wanted == "*" and any(covered(path, name) for name in decoded):
                continue
            if path not in decoded:
                fail("%s: %s.%s is not in the decoded record (it has %s)" % (target, symbol, path, sorted(decoded)))
            elif not same_value(decoded[path], wanted):
                fail("%s: %s.%s decodes as %r, the program holds %s" % (target, symbol, path, decoded[path], wanted))
        unexpected = sorted(name for name in decoded if not any(covered(path, name) for path, _ in values))
        if unexpected:
            fail("%s: %s: decoded members that the program's record lacks: %s" % (target, symbol, unexpected))


def main(argv):
    tools = {"header": os.path.realpath(argv[1]), "sdfdump": os.path.realpath(argv[2]),
             "objcopy": shutil.which("objcopy") or shutil.which("llvm-objcopy"),
             "nm": shutil.which("nm") or shutil.which("llvm-nm")}
    if shutil.which("clang") is None or tools["objcopy"] is None or tools["nm"] is None:
        print("clang, objcopy or nm is not installed: skipped")
        return 77
    expected = read_expected()
    with tempfile.TemporaryDirectory() as work:
        for target in TARGETS:
            test_target(target, tools, expected, work)
    if failures:
        return 1
    print("PASS: %d globals on %d targets" % (len(expected), len(TARGETS)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
