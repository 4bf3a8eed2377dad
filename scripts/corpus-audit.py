#!/usr/bin/env python3
"""Confirms with clang alone what the check calls equal, for one header of the corpus.

usage: corpus-audit.py [--layout abi|packed] --target T [--option OPTION]... HEADER CHECK.json FILE.json OUT.json

The check and the listing share one reader of C, so a fault of that reader
could make both agree on a wrong layout. This audit asks the compiler itself,
without that reader. In the abi layout (the default) the header is included
as it is and compiled for the target, nothing forced. In the packed layout the
header is preprocessed (clang -E), every `#pragma pack` line of the text is
dropped (those of included headers too) and `#pragma pack(1)` put in front,
so that clang lays every record out packed, with bit-fields in the
platform's units (-mms-bitfields). After it come, for
each structure the check calls equal and names in C (`struct X`, `union X`
or a typedef name), static assertions of its size and of the offset and size
of each member vx's file gives it under a C name (bit-fields and members the
listing named itself are passed over; a member of size 0, a flexible array,
has its offset asserted only). A nested aggregate the check names as the type
of a holder's member (`the type of struct X.a.b`) is reached through that
member: its size divides the member's (which may be an array of it), and its
members lie at their offsets from the member's (where the member is no array;
an array leaves it unconfirmed). They follow a `#line 1 "audit.c"`, one
line per structure, so that every error clang reports there belongs to one
structure.

Writes OUT.json: {"confirmed_names": [...], "wrong": [...], "unconfirmed": [...]} where
a wrong structure is one whose assertion failed (the check called a wrong
layout equal) and an unconfirmed one is a structure whose line clang refused
for another reason (a member name C has not, a spelling that is no type).
"""

import argparse
import json
import re
import subprocess
import sys

# vx keeps names of up to this many characters; a name of that length may be a longer one cut.
CUT_NAME = 32
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
SPELLING = re.compile(r"^(?:(?:struct|union) )?[A-Za-z_][A-Za-z0-9_]*$")
NESTED = re.compile(r"^the type of ((?:(?:struct|union) )?[A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*)$")
PACK_PRAGMA = re.compile(r"^\s*#\s*pragma\s+pack\b")
ERROR = re.compile(r"^audit\.c:(\d+):\d+: error: (.*)$")


# Reads the command line.
def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layout", choices=["abi", "packed"], default="abi")
    parser.add_argument("--target", required=True)
    parser.add_argument("--option", action="append", default=[])
    parser.add_argument("header")
    parser.add_argument("check")
    parser.add_argument("file")
    parser.add_argument("out")
    return parser.parse_args()


# The header through clang's preprocessor, without its pack pragmas, or None when clang fails.
def packed_text(header, target, options):
    run = subprocess.run(["clang", "-target", target, "-E", "-x", "c"] + options + [header],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    if run.returncode != 0:
        return None
    lines = run.stdout.decode("utf-8", "surrogateescape").split("\n")
    return "\n".join("" if PACK_PRAGMA.match(line) else line for line in lines)


# A member of vx's file that C can name: a plain identifier that is not one of the listing's
# own names, and shorter than the names vx cuts.
def nameable(member):
    name = member.get("name", "")
    return (IDENTIFIER.match(name) and len(name) < CUT_NAME and not name.startswith("__anonymous")
            and not name.startswith("__vx"))


# The assertions of one structure on one line: its size, and each nameable member's offset and size.
def assertions(index, spelling, record):
    holder, path = nested_place(spelling)
    if holder:
        return nested_assertions(index, holder, path, record)
    tag = "r%d" % index
    out = ['_Static_assert(sizeof(%s) == %d, "%s size");' % (spelling, record["size"], tag)]
    for name, member in nameable_members(record):
        out.append('_Static_assert(__builtin_offsetof(%s, %s) == %d, "%s %s offset");' % (
            spelling, name, member["offset"], tag, name))
        if member["size"] > 0:  # a flexible [] has no size to ask for
            out.append('_Static_assert(sizeof(((%s *)0)->%s) == %d, "%s %s size");' % (
                spelling, name, member["size"], tag, name))
    return " ".join(out)


# The assertions of a nested aggregate, reached from the structure HOLDER through the members
# of PATH: the holder's member is a whole number of records of its size (it may be an array of
# them), and, where it is no array, each nameable member lies at its offset within it.
def nested_assertions(index, holder, path, record):
    tag = "r%d" % index
    place = "((%s *)0)->%s" % (holder, path)
    out = ['_Static_assert(sizeof(%s) %% %d == 0, "%s size");' % (place, max(record["size"], 1), tag)]
    for name, member in nameable_members(record):
        out.append('_Static_assert(__builtin_offsetof(%s, %s.%s) - __builtin_offsetof(%s, %s) == %d, '
                   '"%s %s offset");' % (holder, path, name, holder, path, member["offset"], tag, name))
        if member["size"] > 0:
            out.append('_Static_assert(sizeof(%s.%s) == %d, "%s %s size");' % (
                place, name, member["size"], tag, name))
    return " ".join(out)


# The members of RECORD that C can name, each once: (name, member).
def nameable_members(record):
    seen = set()
    for member in record.get("members", []):
        name = member.get("name", "")
        if nameable(member) and name not in seen:
            seen.add(name)
            yield name, member


# The holder and member path of the check's spelling of a nested aggregate
# ("the type of struct X.a.b"), or ("", "") for any other spelling.
def nested_place(spelling):
    match = NESTED.match(spelling)
    return (match.group(1), match.group(2)) if match else ("", "")


# The equal structures to audit: (name, C spelling, record of vx's file).
def equal_structures(check, file):
    records = file.get("structs", [])
    out = []
    for entry in check.get("structures", []):
        spelling, record = entry.get("c", ""), entry.get("record")
        if entry.get("result") != "equal" or "__vx" in spelling:
            continue
        if not SPELLING.match(spelling) and not NESTED.match(spelling):
            continue
        if isinstance(record, int) and 0 < record <= len(records):
            out.append((entry.get("name", ""), spelling, records[record - 1]))
    return out


# The text the assertions follow: the header as it is (abi), or preprocessed and packed; None when clang fails.
def header_text(header, target, options, layout):
    if layout == "abi":
        return '#include "%s"' % header.replace("\\", "\\\\").replace('"', '\\"')
    text = packed_text(header, target, options)
    return None if text is None else "#pragma pack(1)\n" + text


# clang's errors on the audit text, as (line, message): in the packed layout with the platform's bit-field units.
def compile_errors(text, target, options, layout):
    forced = ["-mms-bitfields", "-Wno-incompatible-ms-struct"] if layout == "packed" else []
    run = subprocess.run(["clang", "-target", target, "-fsyntax-only", "-x", "c"] + forced +
                         ["-ferror-limit=0", "-w", "-fno-caret-diagnostics", "-fno-color-diagnostics"]
                         + options + ["-o", "/dev/null", "-"],
                         input=text.encode("utf-8", "surrogateescape"), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=False)
    errors = []
    for line in run.stderr.decode("utf-8", "replace").splitlines():
        match = ERROR.match(line)
        if match:
            errors.append((int(match.group(1)), match.group(2)))
    return errors


def main():
    arguments = parse_arguments()
    try:
        check = json.load(open(arguments.check, encoding="utf-8"))
        file = json.load(open(arguments.file, encoding="utf-8"))
    except (OSError, ValueError) as problem:
        print("corpus-audit: %s" % problem, file=sys.stderr)
        return 2
    structures = equal_structures(check, file)
    result = {"confirmed_names": [], "wrong": [], "unconfirmed": []}
    text = header_text(arguments.header, arguments.target, arguments.option, arguments.layout) if structures else ""
    if text is None:
        result["unconfirmed"] = [{"name": name, "reason": "clang -E failed"} for name, _, _ in structures]
    elif structures:
        lines = [text, '#line 1 "audit.c"']
        lines += [assertions(index, spelling, record) for index, (_, spelling, record) in enumerate(structures)]
        problems = {}
        for line, message in compile_errors("\n".join(lines) + "\n", arguments.target, arguments.option,
                                            arguments.layout):
            problems.setdefault(line - 1, []).append(message)
        for index, (name, spelling, _) in enumerate(structures):
            messages = problems.get(index)
            if not messages:
                result["confirmed_names"].append(name)
            elif any("static assertion failed" in message or "static_assert failed" in message
                     for message in messages):
                result["wrong"].append({"name": name, "c": spelling, "failed": messages[:3]})
            else:
                result["unconfirmed"].append({"name": name, "c": spelling, "reason": messages[0]})
    with open(arguments.out, "w", encoding="utf-8") as out:
        json.dump(result, out, indent=1)
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
