#!/usr/bin/env python3
"""Limit tests of vx: very long lines, long joins, full tables, full member
arrays, long names, deep nesting, unusual bytes and sources that end inside
every construct.

Each row of the table generates its source text, runs the built vx on it in a
fresh temporary directory and compares the exit status and the standard output
(after the two banner lines) byte for byte. vx writes nothing to standard
error: anything there (a sanitizer report) fails the row. A run that ends 0 or
1 after finishing its file must leave a definition file that sdfdump accepts;
the row then checks the few figures that matter (counts, names, sizes,
offsets) in its JSON dump.

All texts are handled as Latin-1 strings, so that a byte of 128..255 in the
source is one character in the expectations too.

usage: limits.py VX SDFDUMP [--only TEXT] [--rss]
  --only TEXT   run the rows whose name contains TEXT
  --rss         print the peak resident memory of every run
"""

import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

BANNER = "VX -- Tesmark Utility 0.1\n"
HIGH = "".join(chr(code) for code in range(128, 256))  # the bytes 128..255
TOP_LIMIT = 1022  # characters of one top-level read
BODY_LIMIT = 298  # characters of one body read
TIMEOUT = 300  # seconds; a run that takes longer hangs


# ---------------------------------------------------------------- helpers


def word(length):
    """A name of length characters cycling through the capital letters."""
    return "".join(chr(ord("A") + index % 26) for index in range(length))


def pieces(line, limit):
    """The reads that a physical line longer than the limit is split into."""
    return [line[index:index + limit] for index in range(0, len(line), limit)] or [""]


def unknown_members(first_line, texts):
    """One "Unknown member" line per text, numbered from first_line on."""
    return "".join(f"Unknown member on line {first_line + index}: {text}\n" for index, text in enumerate(texts))


def struct(tag, members, tail="};"):
    """A definition: the line with the tag and the brace, the member lines, the closing line."""
    return f"struct {tag} {{\n" + "".join(line + "\n" for line in members) + tail + "\n"


def nest(levels, closed=True):
    """levels structures each nested in the one before, each with one int member first;
    without their closing lines when not closed."""
    opening = "".join(f"struct L{level} {{\nint a{level};\n" for level in range(1, levels + 1))
    return opening + "};\n" * levels if closed else opening


def wrap(value):
    """value as a 32-bit signed integer."""
    return (value + 2**31) % 2**32 - 2**31


# Checks of the dump: each takes the parsed file and returns a list of problems.


def counts(num_structs, num_types):
    def check(sdf):
        found = (sdf["numStructs"], sdf["numTypes"], len(sdf["structs"]), len(sdf["types"]))
        wanted = (num_structs, num_types, num_structs, num_types)
        if found != wanted:
            return [f"numStructs, numTypes, records, type records {found}, expected {wanted}"]
        return []
    return check


def S(index, name, size, member_count):
    """The structure record at index (in file order; negative from the end)."""
    def check(sdf):
        try:
            record = sdf["structs"][index]
        except IndexError:
            return [f"no structure record {index}"]
        found = (record["name"], record["size"], record["memberCount"])
        if found != (name, size, member_count):
            return [f"structure {index}: {found!r}, expected {(name, size, member_count)!r}"]
        return []
    return check


def M(index, member, name, type_name, offset, size, pointer_kind=None, pointer_depth=None):
    """Member record member of the structure record at index."""
    def check(sdf):
        try:
            record = sdf["structs"][index]["members"][member]
        except IndexError:
            return [f"no member {member} in structure {index}"]
        # the name as vx stored it: a bit-field's whole declarator
        found = (record.get("declarator", record["name"]), record["typeName"], record["offset"], record["size"])
        wanted = (name, type_name, offset, size)
        if pointer_kind is not None:
            found += (record["pointerKind"], record["pointerDepth"])
            wanted += (pointer_kind, pointer_depth)
        if found != wanted:
            return [f"member {member} of structure {index}: {found!r}, expected {wanted!r}"]
        return []
    return check


def T(slot, name, size, base, depth):
    """The TypeTable slot (1-based, as in the dump)."""
    def check(sdf):
        if not 1 <= slot <= len(sdf["types"]):
            return [f"no type slot {slot}"]
        record = sdf["types"][slot - 1]
        found = (record["name"], record["size"], record["baseName"], record["pointerDepth"])
        if found != (name, size, base, depth):
            return [f"type slot {slot}: {found!r}, expected {(name, size, base, depth)!r}"]
        return []
    return check


class Row:
    """One run: its source, its arguments and everything expected of it.

    stdout is the expected output after the two banner lines. validate says
    whether the run finishes its definition file (every status-0 or status-1
    run but the one that the missing ';' ends).
    """

    def __init__(self, name, source, stdout, status=0, checks=(), args=("/f:in.h",), validate=True):
        self.name, self.source, self.stdout, self.status = name, source, stdout, status
        self.checks, self.args, self.validate = list(checks), list(args), validate


ROWS = []


def row(*args, **kwargs):
    ROWS.append(Row(*args, **kwargs))


BUILTIN_TYPES = 21

# ---------------------------------------------------------------- long lines

# A 100,000-character line at top level is read in pieces of 1022 characters,
# each a line of its own with its own line number.
_long = "x" * 100000
_reads = pieces(_long, TOP_LIMIT)
row("long_line_top_level",
    _long + "\n" + struct("A", ["int a;"]) + "yy\n",
    "".join(f"Unknown line {number}: {text}\n" for number, text in enumerate(_reads, 1))
    + "." + f"Unknown line {len(_reads) + 4}: yy\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1)])

# Blanks up to the 99,990th character: the pieces of blanks are empty lines,
# the last piece opens the definition.
row("long_blank_line_opens_definition",
    " " * 99990 + struct("A", ["int a;"]) + "yy\n",
    "." + f"Unknown line {len(pieces(' ' * 99990 + 'struct A {', TOP_LIMIT)) + 3}: yy\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1), M(0, 0, "a", "int", 0, 4)])

# A 100,000-character member line: the first 298 characters are the member,
# its name cut to 32 characters; every further piece is a member text of its own.
_name = word(100000 - 7)
_reads = pieces("ULONG " + _name + ";", BODY_LIMIT)
row("long_line_in_body",
    struct("A", ["ULONG " + _name + ";", "int b;"]),
    "." + unknown_members(3, _reads[1:-1] + [_reads[-1].rstrip(";")]),
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 0, _name[:32], "ULONG", 0, 4),
            M(0, 1, "b", "int", 4, 4)])

# A typedef line whose first piece holds no ';' is a body form without struct.
_name = word(100000 - 13)
_reads = pieces("typedef int " + _name + ";", TOP_LIMIT)
row("long_typedef_line",
    "typedef int " + _name + ";\n",
    f"Unknown typedef struct on line 1: {_reads[0][8:]}\n"
    + "".join(f"Unknown line {number}: {text}\n" for number, text in enumerate(_reads[1:], 2)),
    checks=[counts(0, BUILTIN_TYPES)])

# A pointer member whose first 298 characters hold no ';' ends the run.
row("long_pointer_line_missing_semicolon",
    struct("A", ["int a;", "  char *" + "p" * 99990 + ";"]),
    ".1 Missing ; on line 3:   char\n", status=1, validate=False)

row("pointer_missing_semicolon",
    struct("A", ["int a;", "  char *p", "int b;"]),
    ".1 Missing ; on line 3:   char\n", status=1, validate=False)

# A line exactly as long as a read takes its LF with it: no empty line follows.
row("lines_exactly_at_read_limits",
    "x" * TOP_LIMIT + "\nyy\n" + struct("A", ["int " + word(BODY_LIMIT - 5) + ";", "xx;"]),
    f"Unknown line 1: {'x' * TOP_LIMIT}\nUnknown line 2: yy\n.Unknown member on line 5: xx\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1), M(0, 0, word(32), "int", 0, 4)])

# ---------------------------------------------------------------- joins

# Body: "ULONG a," and 147 lines "b,". The joined text reaches 301 characters
# in the middle of the 147th continuation, which keeps only its "b"; the ","
# left over is a body line of its own (one more line number) that joins the next line.
row("join_body_past_301",
    struct("J", ["ULONG a,"] + ["b,"] * 147 + ["ULONG z;"]),
    ".Unknown member on line 151: ,ULONG z\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "J", 4, 1), M(0, 0, "a," + "b," * 15, "ULONG", 0, 4)])

# Top level: "xa," and 512 lines "b,". After 511 continuations the comma is the
# 1025th character; the next read has no room, consumes nothing and still counts a line.
row("join_top_level_past_1025",
    "xa,\n" + "b,\n" * 512 + "END\n",
    "Unknown line 513: xa," + "b," * 511 + "\nUnknown line 515: b,END\n",
    checks=[counts(0, BUILTIN_TYPES)])

# ---------------------------------------------------------------- full tables

# 21 built-in types and 9978 typedefs fill the 9999 slots; every later new
# name is refused where it is met, a name already present is not.
_typedefs = "".join(f"typedef int T{number};\n" for number in range(1, 10011))
row("types_past_10000",
    _typedefs + "enum E ;\ntypedef int T5;\n" + struct("S", ["int a;"], "} D1, *D2;"),
    "".join(f"Table full on line {number}: T{number}\n" for number in range(9979, 10011))
    + "Table full on line 10011: E\n."
    + "Table full on line 10015: D1\nTable full on line 10015: D2\n",
    status=1,
    checks=[counts(1, 9999), T(22, "T1", 4, "int", 0), T(9999, "T9978", 4, "int", 0), S(0, "S", 4, 1)])

# 9999 structures fill the table; every later record is refused when it is to
# be accepted: at the end of its body, at a copy, and nested ones as well.
_structs = "".join(struct(f"S{number}", ["int a;"]) for number in range(1, 10006))
_line = 3 * 10005
row("structs_past_10000",
    _structs + "typedef struct S1 C;\n" + struct("N", ["int a;", "struct M {", "int b;", "} m;"]),
    "." * 9999
    + "".join(f".Table full on line {3 * number}: S{number}\n" for number in range(10000, 10006))
    + f"Table full on line {_line + 1}: C\n"
    + f".Table full on line {_line + 6}: M\nTable full on line {_line + 7}: N\n",
    status=1,
    checks=[counts(9999, BUILTIN_TYPES + 1), S(0, "S1", 4, 1), S(9998, "S9999", 4, 1),
            T(22, "m", 4, "M", 0)])

# With a selection every accepted record takes a slot, written or not: the
# SelectionList slot and 9998 structures fill the table; the header counts
# the one record written.
row("structs_past_10000_selected",
    _structs,
    "." * 9998
    + "".join(f".Table full on line {3 * number}: S{number}\n" for number in range(9999, 10006)),
    status=1, args=["/s:S5", "/f:in.h"],
    checks=[counts(1, BUILTIN_TYPES), S(0, "S5", 4, 1)])

# ---------------------------------------------------------------- members

_members = [f"int m{number};" for number in range(1, 501)]
row("members_500",
    struct("A", _members, "} TA;"),
    ".",
    checks=[counts(1, BUILTIN_TYPES + 1), S(0, "A", 2000, 500), M(0, 499, "m500", "int", 1996, 4),
            T(22, "TA", 2000, "A", 0)])

# Past 500 every member is refused with its text, whatever its form; a nested
# body is still parsed and written before it is refused as a member.
row("members_past_500",
    struct("A", _members + ["int m501;", "char *p502;", "unsigned u503;", "struct X {", "int x;", "};"],
           "} TA;")
    + struct("B", ["int b;"]),
    ".Table full on line 502: int m501;\nTable full on line 503: char *p502;\n"
    "Table full on line 504: unsigned u503;\nTable full on line 507: struct X {\n.",
    status=1,
    checks=[counts(3, BUILTIN_TYPES + 1), S(0, "X", 4, 1), S(1, "A", 2000, 500), S(2, "B", 4, 1),
            M(1, 499, "m500", "int", 1996, 4), T(22, "TA", 2000, "A", 0)])

# A refused bit-field adds no width; the unit left open is closed at the end of the body.
row("members_past_500_bit_field",
    struct("A", _members[:499] + ["USHORT f : 3;", "USHORT g : 3;"]),
    ".Table full on line 502: USHORT g : 3;\n",
    status=1,
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 1998, 500), M(0, 499, "f : 3", "USHORT", 1996, 2)])

# Sizes and offsets are 32-bit and wrap around; a negative dimension is kept.
row("sizes_wrap_at_32_bits",
    struct("W", ["char a[0x7fffffff];", "char b[2];", "char n[-4];"], "} DW;"),
    ".",
    checks=[counts(1, BUILTIN_TYPES + 1), S(0, "W", wrap(2**31 - 1 + 2 - 4), 3),
            M(0, 1, "b", "char", 2**31 - 1, 2), M(0, 2, "n", "char", wrap(2**31 + 1), -4),
            T(22, "DW", wrap(2**31 - 1 + 2 - 4), "W", 0)])

# ---------------------------------------------------------------- names

for _length in (32, 33, 1000):
    _w = word(_length)
    _cut = _w[:32]

    row(f"name_{_length}_tag", struct(_w, ["int a;"]), ".",
        checks=[counts(1, BUILTIN_TYPES), S(0, _cut, 4, 1)])

    row(f"name_{_length}_typedef_tag", "typedef " + struct(_w, ["int a;"], "} TT;"), "",
        checks=[counts(1, BUILTIN_TYPES + 1), S(0, _cut, 4, 1), T(22, "TT", 4, _cut, 0)])

    row(f"name_{_length}_enum_tag", f"enum {_w} ;\n", "",
        checks=[counts(0, BUILTIN_TYPES + 1), T(22, _cut, 4, "", 0)])

    # A member line longer than a body read: the first piece is the member, the others unknown members.
    _reads = pieces("int " + _w + ";", BODY_LIMIT)
    row(f"name_{_length}_member", struct("A", ["int " + _w + ";"]),
        "." + unknown_members(3, _reads[1:-1] + [_reads[-1].rstrip(";")] if len(_reads) > 1 else []),
        checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1), M(0, 0, _cut, "int", 0, 4)])

    # A type name is stored cut; a member line that names it finds it only when
    # the whole word fits the field.
    if _length == 32:
        _use, _stdout, _checks = [_w + " m;"], ".", [S(0, "A", 8, 2), M(0, 1, "m", _w, 4, 4)]
    elif _length == 33:
        _use, _stdout, _checks = [_w + " m;"], f".Unknown member on line 4: {_w} m\n", [S(0, "A", 4, 1)]
    else:
        _use, _stdout, _checks = [], ".", [S(0, "A", 4, 1)]
    row(f"name_{_length}_typedef_name",
        f"typedef int {_w};\n" + struct("A", ["int a;"] + _use), _stdout,
        checks=[counts(1, BUILTIN_TYPES + 1), T(22, _cut, 4, "int", 0)] + _checks)

    # The declarator list; a name longer than a body read spreads over several
    # reads, each entering the name it holds.
    if _length < BODY_LIMIT:
        _entered = [_cut]
    else:
        _reads = pieces("} " + _w + ";", BODY_LIMIT)
        _entered = [_reads[0][2:34]] + [text.rstrip(";")[:32] for text in _reads[1:]]
    row(f"name_{_length}_declarator",
        struct("A", ["int a;"], "} " + _w + ";"), ".",
        checks=[counts(1, BUILTIN_TYPES + len(_entered)), S(0, "A", 4, 1)]
        + [T(22 + index, name, 4, "A", 0) for index, name in enumerate(_entered)])
    row(f"name_{_length}_declarator_untagged",
        "typedef struct {\nint a;\n} " + _w + ";\n", "",
        checks=[counts(1, BUILTIN_TYPES + len(_entered)), S(0, _entered[0], 4, 1)]
        + [T(22 + index, name, 4, _entered[0], 0) for index, name in enumerate(_entered)])

    # Selection and tag are both cut, so they still match.
    row(f"name_{_length}_selection",
        struct(_w, ["int a;"]) + struct("B", ["int b;"]), "..",
        args=["/f:in.h", "/s:" + _w],
        checks=[counts(1, BUILTIN_TYPES), S(0, _cut, 4, 1)])

    # A nested body whose brace comes on the next line is named by that whole line.
    _line = _w + " {"
    _nested = (_line if _length < BODY_LIMIT else pieces(_line, BODY_LIMIT)[-1])[:32]
    row(f"name_{_length}_nested",
        struct("A", ["int a;", "struct", _line, "int b;", "} ;"]), ".",
        checks=[counts(2, BUILTIN_TYPES), S(0, _nested, 4, 1), S(1, "A", 8, 2),
                M(1, 1, _nested, _nested, 4, 4)])

for _length in (66, 67, 1000):
    _w = word(_length)
    if _length < BODY_LIMIT:
        _stdout, _type_name = ".", _w[:66]
    else:
        # The pieces without the star are unknown members; the last is the pointer member.
        _reads = pieces(_w + " *p;", BODY_LIMIT)
        _stdout = "." + unknown_members(2, _reads[:-1])
        _type_name = _reads[-1].split(" ")[0][:66]
    row(f"name_{_length}_pointer_type_word", struct("A", [_w + " *p;"]), _stdout,
        checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1), M(0, 0, "p", _type_name, 0, 4, 1, 1)])

for _length in (34, 35, 1000):
    _w = word(_length)
    row(f"name_{_length}_base_name", f"typedef {_w} *PW;\n", "",
        checks=[counts(0, BUILTIN_TYPES + 1), T(22, "PW", 4, _w[:34], 1)])

# ---------------------------------------------------------------- nesting

_nesting_checks = [counts(64, BUILTIN_TYPES), S(0, "L64", 4, 1), S(63, "L1", 256, 2),
                   M(63, 0, "a1", "int", 0, 4), M(63, 1, "L2", "L2", 4, 252), M(1, 1, "L64", "L64", 4, 4)]
row("nesting_64", nest(64), ".", checks=_nesting_checks)
# The 65th body is opened on line 129; it is skipped with everything inside it.
row("nesting_65", nest(65), ".Nesting too deep on line 129\n", checks=_nesting_checks)
row("nesting_100000", nest(100000), ".Nesting too deep on line 129\n", checks=_nesting_checks)
# Without the closing lines: the skip meets the end, then each of the 64 open bodies does.
for _levels in (65, 100000):
    row(f"nesting_{_levels}_end_of_source", nest(_levels, closed=False),
        ".Nesting too deep on line 129\n" + f"Unexpected end of source on line {2 * _levels}\n" * 64,
        checks=_nesting_checks)

# ---------------------------------------------------------------- parentheses

# 100,000 nested parentheses do not fit a body read: the first piece has no
# ']', the others are unknown member texts.
_line = "ULONG a[" + "(" * 100000 + "3" + ")" * 100000 + "];"
_reads = pieces(_line, BODY_LIMIT)
row("dimension_100000_parentheses",
    struct("A", [_line, "int z;"]),
    f".Unknown array size on line 2: {_reads[0][8:]}\n"
    + unknown_members(3, _reads[1:-1] + [_reads[-1].rstrip(";")]),
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 0, "a", "ULONG", 0, 4), M(0, 1, "z", "int", 4, 4)])

# As deep as a body line allows: parentheses and runs of unary signs.
row("dimension_deep_but_fitting",
    struct("A", ["ULONG a[" + "(" * 140 + "3" + ")" * 140 + "];",
                 "ULONG b[" + "-" * 280 + "5];",
                 "ULONG c[" + "(" * 100 + "2*3" + ")" * 100 + "];"]),
    ".",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 56, 3), M(0, 0, "a", "ULONG", 0, 12),
            M(0, 1, "b", "ULONG", 12, 20), M(0, 2, "c", "ULONG", 32, 24)])

# ---------------------------------------------------------------- NUL bytes

# A NUL byte ends the source text where it stands.
row("nul_top_level_line",
    struct("A", ["int a;"]) + "xx\0yy\n" + struct("B", ["int b;"]),
    ".Unknown line 4: xx\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1)])
row("nul_typedef_line",
    "typedef int T1;\ntypedef int T2\0;\ntypedef int T3;\n",
    "Unknown typedef struct on line 2: int T2\n",
    checks=[counts(0, BUILTIN_TYPES + 1), T(22, "T1", 4, "int", 0)])
row("nul_member_line",
    struct("A", ["int a;", "int b\0;", "int c;"]),
    ".Unexpected end of source on line 3\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 1, "b", "int", 4, 4)])
row("nul_declarator_list",
    struct("A", ["int a;"], "} D\0, E;"),
    ".Unexpected end of source on line 3\n",
    checks=[counts(1, BUILTIN_TYPES + 1), S(0, "A", 4, 1), T(22, "D", 4, "A", 0)])
row("nul_dimension",
    struct("A", ["int a[4\0];", "int b;"]),
    ".Unknown array size on line 2: 4\nUnexpected end of source on line 2\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1), M(0, 0, "a", "int", 0, 4)])

# ---------------------------------------------------------------- bytes 128..255

row("high_bytes_top_level_line",
    HIGH + "\n" + struct("T\x80\xff", ["int a;"]),
    f"Unknown line 1: {HIGH}\n.",
    checks=[counts(1, BUILTIN_TYPES), S(0, "T\x80\xff", 4, 1)])
row("high_bytes_typedef_line",
    f"typedef int N{HIGH};\ntypedef \xe4\xf6 *P;\n",
    "",
    checks=[counts(0, BUILTIN_TYPES + 2), T(22, ("N" + HIGH)[:32], 4, "int", 0), T(23, "P", 4, "\xe4\xf6", 1)])
row("high_bytes_member_line",
    struct("A", [f"int m{HIGH};", "\xa0int x;", "\xff\xfe *p;"]),
    ".Unknown member on line 3: \xa0int x\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 0, ("m" + HIGH)[:32], "int", 0, 4),
            M(0, 1, "p", "\xff\xfe", 4, 4, 1, 1)])
row("high_bytes_declarator_list",
    struct("A", ["int a;"], "} D\x80\xff, *P\xfe;"),
    ".",
    checks=[counts(1, BUILTIN_TYPES + 2), T(22, "D\x80\xff", 4, "A", 0), T(23, "P\xfe", 4, "", 1)])
row("high_bytes_dimension",
    struct("A", ["int a[\x80];", "int b[2\xff];", f"int c[{HIGH}];"]),
    ".Unknown array size on line 2,1: \x80\nUnknown array size on line 3,2: 2\xff\n"
    f"Unknown array size on line 4,1: {HIGH}\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 12, 3), M(0, 2, "c", "int", 8, 4)])

# ---------------------------------------------------------------- lone CR

# A CR that is not followed by a LF is an ordinary character of its line.
row("cr_top_level_line",
    "xx\ryy\nstruct A {\rint a;\r};\n" + struct("B", ["int b;"]),
    "Unknown line 1: xx\ryy\n.",
    checks=[counts(1, BUILTIN_TYPES), S(0, "B", 4, 1)])
row("cr_typedef_line",
    "typedef int U\r;\ntypedef int\rT;\n",
    "Unknown typedef on line 2: int\rT\n",
    checks=[counts(0, BUILTIN_TYPES + 1), T(22, "U\r", 4, "int", 0)])
row("cr_member_line",
    struct("A", ["int a\r;", "int\rb;", "int c;\rint d;"]),
    ".Unknown member on line 3: int\rb\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 0, "a\r", "int", 0, 4), M(0, 1, "c", "int", 4, 4)])
row("cr_declarator_list",
    struct("A", ["int a;"], "} D,\r*PD;"),
    ".",
    checks=[counts(1, BUILTIN_TYPES + 2), T(22, "D", 4, "A", 0), T(23, "\r*PD", 4, "A", 0)])
# In a dimension a CR starts a new line of the expression: the column restarts.
row("cr_dimension",
    struct("A", ["int a[2\r*3];", "int b[2\rX];"]),
    ".Unknown array size on line 3,1: 2\rX\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 28, 2), M(0, 0, "a", "int", 0, 24), M(0, 1, "b", "int", 24, 4)])

# ---------------------------------------------------------------- CR LF


def crlf(text):
    return text.replace("\n", "\r\n")


# CR LF reads as LF; a CR before it stays (CR CR LF), so that comma is not last.
row("crlf_top_level_line",
    crlf("xa,\nyb\n") + "xc,\r\r\nyd\r\n",
    "Unknown line 2: xa,yb\nUnknown line 3: xc,\r\nUnknown line 4: yd\n",
    checks=[counts(0, BUILTIN_TYPES)])
row("crlf_typedef_line",
    crlf("typedef int T;\ntypedef struct _S\n{\nint a;\n} S;\n"),
    "",
    checks=[counts(1, BUILTIN_TYPES + 2), S(0, "_S", 4, 1), T(22, "T", 4, "int", 0), T(23, "S", 4, "_S", 0)])
row("crlf_member_line",
    crlf(struct("A", ["ULONG a,", "b;", "int c;"])),
    ".",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 0, "a,b", "ULONG", 0, 4)])
row("crlf_declarator_list",
    crlf(struct("A", ["int a;"], "} D,\n*PD;")),
    ".",
    checks=[counts(1, BUILTIN_TYPES + 2), T(22, "D", 4, "A", 0), T(23, "PD", 4, "", 1)])
row("crlf_dimension",
    crlf(struct("A", ["int a[2", "];", "int b;"])),
    ".Unknown array size on line 2: 2\nUnknown member on line 3: ]\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 1, "b", "int", 4, 4)])

# ---------------------------------------------------------------- end of the source

# Skips and searches just stop; a definition inside them is never opened.
row("end_in_brace_search", "struct A\nint x;\n", ".", checks=[counts(0, BUILTIN_TYPES)])
row("end_in_extern_skip", "extern int f(\nint a,\nstruct A {\nint b;\n", "",
    checks=[counts(0, BUILTIN_TYPES)])
row("end_in_enum_skip", "enum COLOR\n{\nRED,\nstruct A {\nint a;\n", "",
    checks=[counts(0, BUILTIN_TYPES + 1), T(22, "COLOR", 4, "", 0)])
row("end_in_inline_skip", "_Inline int f(void)\n{\nstruct A {\nint a;\n", "",
    checks=[counts(0, BUILTIN_TYPES)])
row("end_in_type_led_skip", "ULONG f(\nULONG a,\nstruct A {\nint a;\n", "",
    checks=[counts(0, BUILTIN_TYPES)])
# The join read at the end still counts a line.
row("end_in_top_level_join", "xa,\n", "Unknown line 2: xa,\n", checks=[counts(0, BUILTIN_TYPES)])

# Inside a body the body is finished where the source ends.
row("end_in_body", "struct A {\nint a;\nint b;", ".Unexpected end of source on line 3\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2)])
row("end_in_body_open_bit_unit", "struct A {\nint a;\nULONG f : 3;\n", ".Unexpected end of source on line 3\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 1, "f : 3", "ULONG", 4, 4)])
row("end_in_empty_body", "struct A {\n", ".Unexpected end of source on line 1\n",
    checks=[counts(0, BUILTIN_TYPES)])
row("end_in_joined_member_line", "struct A {\nint a;\nULONG b,\n",
    ".Unexpected end of source on line 3\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 8, 2), M(0, 1, "b,", "ULONG", 4, 4)])
# The join read that finds the end counts a line, as every read does; the end
# message names the last line.
row("end_in_joined_unknown_member", "struct A {\nxx,\n",
    ".Unknown member on line 3: xx,\nUnexpected end of source on line 2\n",
    checks=[counts(0, BUILTIN_TYPES)])
row("end_in_empty_declarator_list", "struct A {\nint a;\n}\n\n",
    ".Unexpected end of source on line 4\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1)])
row("end_in_declarator_list", "struct A {\nint a;\n} D,\n*PD\n",
    ".Unexpected end of source on line 4\n",
    checks=[counts(1, BUILTIN_TYPES + 2), S(0, "A", 4, 1), T(22, "D", 4, "A", 0), T(23, "PD", 4, "", 1)])
row("end_in_nested_body", "struct A {\nint a;\nstruct B {\nint b;\n",
    ".Unexpected end of source on line 4\nUnexpected end of source on line 4\n",
    checks=[counts(2, BUILTIN_TYPES), S(0, "B", 4, 1), S(1, "A", 8, 2), M(1, 1, "B", "B", 4, 4)])
row("end_in_nested_brace_search", "struct A {\nint a;\nstruct B\n\n",
    ".Unexpected end of source on line 4\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "A", 4, 1)])
row("end_in_typedef_body", "typedef struct {\nint a;\n", "Unexpected end of source on line 2\n",
    checks=[counts(1, BUILTIN_TYPES), S(0, "{", 4, 1)])
row("end_in_typedef_brace_search", "typedef struct _T\nint a;\n", "",
    checks=[counts(0, BUILTIN_TYPES)])


# ---------------------------------------------------------------- runner


def run_row(vx, sdfdump, entry, report_rss):
    """Runs one row; returns (name, problems, peak resident kilobytes or None)."""
    problems = []
    rss = None
    with tempfile.TemporaryDirectory(prefix="vxlimits") as work:
        with open(os.path.join(work, "in.h"), "wb") as source:
            source.write(entry.source.encode("latin-1"))
        out_path, err_path = os.path.join(work, ".out"), os.path.join(work, ".err")
        rss_path = os.path.join(work, ".rss")
        command = [vx] + entry.args
        if report_rss:
            command = ["/usr/bin/time", "-f", "%M", "-o", rss_path] + command
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            try:
                status = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                        timeout=TIMEOUT).returncode
            except subprocess.TimeoutExpired:
                return entry.name, [f"no end after {TIMEOUT} seconds (hang)"], None
        with open(out_path, "rb") as out:
            stdout = out.read().decode("latin-1")
        with open(err_path, "rb") as err:
            stderr = err.read().decode("latin-1")
        if report_rss:
            with open(rss_path) as usage:
                rss = usage.read().split()[-1]
        if stderr:
            problems.append("standard error is not empty:\n" + stderr[:4000])
        if status < 0:
            problems.append(f"killed by signal {-status}")
        elif status != entry.status:
            problems.append(f"exit status {status}, expected {entry.status}")
        problems += compare_output(stdout, entry.stdout)
        if entry.validate and status in (0, 1):
            problems += check_definition_file(sdfdump, os.path.join(work, "in.sdf"), entry.checks)
    return entry.name, problems, rss


def compare_output(actual, expected_after_banner):
    lines = actual.split("\n", 2)
    if len(lines) < 3 or lines[0] + "\n" != BANNER:
        return [f"no banner at the start of the output: {actual[:200]!r}"]
    rest = lines[2]
    if rest == expected_after_banner:
        return []
    at = next((index for index, (a, b) in enumerate(zip(rest, expected_after_banner)) if a != b),
              min(len(rest), len(expected_after_banner)))
    start = max(0, at - 60)
    return [f"output differs at character {at} after the banner "
            f"(lengths {len(rest)}, expected {len(expected_after_banner)}):\n"
            f"   actual: {rest[start:at + 100]!r}\n expected: {expected_after_banner[start:at + 100]!r}"]


def check_definition_file(sdfdump, path, checks):
    if not os.path.exists(path):
        return ["no definition file was written"]
    result = subprocess.run([sdfdump, "--json", path], capture_output=True)
    if result.returncode != 0:
        return ["sdfdump rejects the definition file: " + result.stderr.decode("latin-1").strip()]
    sdf = json.loads(result.stdout.decode("ascii"))
    problems = []
    for check in checks:
        problems += check(sdf)
    return problems


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    vx, sdfdump = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    only = argv[argv.index("--only") + 1] if "--only" in argv else ""
    report_rss = "--rss" in argv
    chosen = [entry for entry in ROWS if only in entry.name]
    names = [entry.name for entry in ROWS]
    assert len(set(names)) == len(names), "two rows share a name"
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda entry: run_row(vx, sdfdump, entry, report_rss), chosen)
        for name, problems, rss in results:
            memory = f" (peak {rss} kB)" if rss is not None else ""
            if problems:
                failed += 1
                print(f"FAIL {name}{memory}")
                for problem in problems:
                    print("    " + problem.replace("\n", "\n    "))
            else:
                passed += 1
                print(f"ok   {name}{memory}")
    print(f"limits: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
