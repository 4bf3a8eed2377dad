#!/usr/bin/env python3
"""The audit of vx's definition file of one header, by clang alone.

usage: audit.py [--layout abi|packed] [--target T] [--option OPTION]... HEADER FILE
                [--check CHECK.json] [--listing LISTING] [--json OUT.json] [--details FILE.md]
                [--sdfdump PATH] [--quiet] [--assert]

The check and the listing share one reader of C, so a fault of that reader
could make both agree on a wrong layout. This audit asks the compiler itself,
without that reader, in the layout mode of the file: abi, the header included
as it is and compiled for the target, nothing forced; packed, the header
preprocessed (clang -E), every `#pragma pack` line of the text dropped (those
of included headers too), `#pragma pack(1)` put in front and bit-fields in the
platform's units (-mms-bitfields). It measures two things.

The sizes: clang's syntax tree (-ast-dump) lists every record the header
defines, with its tag, typedef names and fields, and a second run with one
sizeof probe per record dumps the layouts clang computes
(-fdump-record-layouts-simple). Each record of vx's file is matched by name (a
tag, else a typedef name, cut to 32 characters as vx stores them; names that
cut alike by their members), a nested record without a name of its own through
the member of its holder, and its size compared with clang's; a record of C
that vx's file lacks is missing. Against the check's JSON it finds what the
check misses: records it calls equal while the sizes differ, records whose C
size in the check is not clang's, records missing from vx's file it does not
name.

The equal structures: for each structure the check calls equal and names in C
(`struct X`, `union X` or a typedef name), static assertions of its size and
of the offset and size of each member vx's file gives it under a C name
(bit-fields and members the listing named itself are passed over; a member of
size 0, a flexible array, has its offset asserted only). A nested aggregate the
check names as the type of a holder's member (`the type of struct X.a.b`) is
reached through that member: its size divides the member's (which may be an
array of it), and its members lie at their offsets from the member's (where
the member is no array; an array leaves it unconfirmed). They follow the sizeof
probes and a `#line 1 "audit.c"`, one line per structure, so that every error
clang reports there belongs to one structure. A failed assertion is a
structure the check called equal wrongly; a line clang refuses for another
reason (a member name C has not, a spelling that is no type) leaves its
structure unconfirmed.

FILE is vx's file (read with sdfdump --json) or sdfdump --json's dump of it.
Without --check, the check runs on FILE.sdf (sdfdump --check --layout MODE
--json); on a dump, the equal structures are not audited. --listing names the
listing vx compiled, which tells why a record is missing.

Writes to OUT.json: {"confirmed_names": [...], "wrong": [...], "unconfirmed": [...],
"sizes": {...}}; prints the table of the header (--quiet: none) and writes
every difference by likely cause to --details.
Exit status: 0; 1 with --assert when the check calls a structure equal that
clang lays out otherwise; 2 for wrong arguments or a missing program.
"""

import argparse
import collections
import difflib
import json
import os
import re
import shutil
import subprocess
import sys

# vx keeps names of up to this many characters; a name of that length may be a longer one cut.
NAME_LIMIT = 32
# The listing text of a header of which vx wrote no file: a missing record's cause is that.
NO_FILE = object()
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
SPELLING = re.compile(r"^(?:(?:struct|union) )?[A-Za-z_][A-Za-z0-9_]*$")
NESTED = re.compile(r"^the type of ((?:(?:struct|union) )?[A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*)$")
PACK_PRAGMA = re.compile(r"^\s*#\s*pragma\s+pack\b")
ERROR = re.compile(r"^audit\.c:(\d+):\d+: error: (.*)$")
ANONYMOUS_AT = re.compile(r"\((?:unnamed|anonymous)(?: struct| union)? at ([^()]+:\d+:\d+)\)")
AST_LINE = re.compile(r"^(?P<prefix>[ |`-]*)(?P<kind>[A-Za-z]+) 0x[0-9a-f]+ (?P<rest>.*)$")
RECORD_TAIL = re.compile(r"\b(struct|union)(?: (\w+))? definition$")


# One record definition of the header, as clang's syntax tree has it.
class Record:
    # A record of KIND (struct or union) with TAG (or None) nested in PARENT (or None).
    def __init__(self, kind, tag, parent):
        self.kind, self.tag, self.parent = kind, tag, parent
        self.key = f"{kind} {tag}" if tag else None
        self.typedefs = []
        self.field = None          # the holder's member of an anonymous nested record
        self.fields = []           # [name or None, sugared type, canonical type, bit-field?]
        self.aligned = False
        self.size = None           # bytes, from clang's layout
        self.offsets = []          # bits, one per field

    # The names C knows the record by: its tag, then its typedef names.
    def names(self):
        return ([self.tag] if self.tag else []) + self.typedefs

    # The record's name in the report: its tag, a typedef name, or its holder's member.
    def label(self):
        if self.tag:
            return f"{self.kind} {self.tag}"
        if self.typedefs:
            return self.typedefs[0]
        holder = self.parent.label() if self.parent else "?"
        return f"{holder}.{self.field or '(anonymous member)'}"


# --- clang ---------------------------------------------------------------------------------

# What the layout mode forces on clang: in packed, the platform's bit-field units.
def forced_options(layout):
    return ["-mms-bitfields", "-Wno-incompatible-ms-struct"] if layout == "packed" else []


# The header through clang's preprocessor, without its pack pragmas, or None when clang fails.
def packed_text(header, target, options):
    run = subprocess.run(["clang", "-target", target, "-E", "-x", "c"] + options + [header],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    if run.returncode != 0:
        return None
    lines = run.stdout.decode("utf-8", "surrogateescape").split("\n")
    return "\n".join("" if PACK_PRAGMA.match(line) else line for line in lines)


# The text the audit compiles: the header as it is (abi), or preprocessed and packed; None when clang fails.
def header_text(header, target, options, layout):
    if layout == "abi":
        return '#include "%s"' % header.replace("\\", "\\\\").replace('"', '\\"')
    text = packed_text(header, target, options)
    return None if text is None else "#pragma pack(1)\n" + text


# clang -fsyntax-only with DUMP (-Xclang options) on TEXT in the layout mode: (stdout, stderr).
def run_clang(text, target, options, layout, dump):
    run = subprocess.run(["clang", "-target", target, "-fsyntax-only", "-x", "c"] + forced_options(layout) +
                         ["-ferror-limit=0", "-w", "-fno-caret-diagnostics", "-fno-color-diagnostics"]
                         + dump + options + ["-o", "/dev/null", "-"],
                         input=text.encode("utf-8", "surrogateescape"), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=False)
    return run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


# The errors of a clang run on the lines after `#line 1 "audit.c"`, as (line, message).
def audit_errors(stderr):
    errors = []
    for line in stderr.splitlines():
        match = ERROR.match(line)
        if match:
            errors.append((int(match.group(1)), match.group(2)))
    return errors


# --- the records of the syntax tree --------------------------------------------------------

# The key of a record type as the layout dump names it: '@FILE:L:C' for an anonymous one.
def record_key(type_text):
    found = ANONYMOUS_AT.search(type_text)
    return "@" + found.group(1) if found else type_text.strip()


# The canonical type without its array dimensions.
def element_type(canonical):
    return re.sub(r"(\s*\[\d*\])+$", "", canonical).strip()


# Name, sugared and canonical type of a FieldDecl/TypedefDecl line's rest.
def decl_types(rest):
    quote = rest.find("'")
    if quote < 0:
        return None, None, None
    words = rest[:quote].split()
    name = words[-1] if words and re.fullmatch(r"[A-Za-z_]\w*", words[-1]) and words[-1] not in (
        "implicit", "referenced", "used") else None
    types = re.match(r"'([^']*)'(?::'([^']*)')?", rest[quote:])
    sugared = types.group(1)
    return name, sugared, types.group(2) or sugared


# Every record defined outside functions, with names and fields, from clang's -ast-dump text.
def read_records(ast_text):
    walk = AstWalk()
    for line in ast_text.split("\n"):
        match = AST_LINE.match(line)
        if match:
            walk.step(len(match["prefix"]) // 2, match["kind"], match["rest"])
    return [record for record in walk.records if record.key]


# The state of one pass over the dump's lines: the nodes above the current line and the records so far.
class AstWalk:
    # An empty walk: no record, no node above.
    def __init__(self):
        self.records, self.by_key, self.stack, self.pending = [], {}, [], {}

    # Takes one node of the tree at DEPTH.
    def step(self, depth, kind, rest):
        del self.stack[depth:]
        self.stack.extend([None] * (depth - len(self.stack)))
        holder = self.stack[depth - 1] if depth else None
        in_function = any(entry and entry[0] == "FunctionDecl" for entry in self.stack)
        node = (kind, None)
        if kind == "RecordDecl" and not in_function and " implicit " not in f" {rest} ":
            node = (kind, self.record(depth, holder, rest))
        elif kind == "FieldDecl" and holder and holder[0] == "RecordDecl" and holder[1]:
            node = (kind, self.field(depth, holder[1], rest))
        elif kind == "TypedefDecl" and not in_function:
            self.typedef(depth, rest)
        elif kind == "AlignedAttr" and holder and holder[1] is not None:
            self.aligned(depth, holder)
        elif holder and holder[0] == "FieldDecl" and holder[1] is not None and (
                kind.endswith("Expr") or kind.endswith("Literal")):
            holder[1][3] = True  # a bit-field's width
        self.stack.append(node)

    # A RecordDecl line: a new record when it is a definition (an anonymous one waits for its key).
    def record(self, depth, holder, rest):
        tail = RECORD_TAIL.search(rest)
        if not tail:
            return None
        parent = holder[1] if holder and holder[0] == "RecordDecl" else None
        record = Record(tail.group(1), tail.group(2), parent)
        self.records.append(record)
        if record.key:
            self.by_key.setdefault(record.key, record)
        else:
            self.pending[depth] = record
        return record

    # A FieldDecl line: a field of RECORD, which names the anonymous record declared just before it.
    def field(self, depth, record, rest):
        name, sugared, canonical = decl_types(rest)
        if canonical is None:
            return None
        entry = [name, sugared, canonical, False]
        record.fields.append(entry)
        claim_anonymous(self.pending, self.by_key, depth, canonical, name)
        return entry

    # A TypedefDecl line: one more name of the record it stands for.
    def typedef(self, depth, rest):
        name, _, canonical = decl_types(rest)
        if not name or canonical is None:
            return
        if canonical == name and depth in self.pending:
            self.pending[depth].key = name
            self.by_key.setdefault(name, self.pending.pop(depth))
        else:
            claim_anonymous(self.pending, self.by_key, depth, canonical, None)
        record = self.by_key.get(record_key(canonical))
        if record and name not in record.typedefs:
            record.typedefs.append(name)

    # An AlignedAttr line: the record it is on, or the record of the field it is on, sets an alignment.
    def aligned(self, depth, holder):
        owner = holder[1]
        if holder[0] == "FieldDecl" and depth >= 2 and self.stack[depth - 2]:
            owner = self.stack[depth - 2][1]
        if isinstance(owner, Record):
            owner.aligned = True


# Gives the anonymous record just declared at DEPTH the key of the declaration that uses it.
def claim_anonymous(pending, by_key, depth, canonical, field):
    key = record_key(element_type(canonical))
    if not key.startswith("@") or key in by_key or depth not in pending:
        return
    record = pending.pop(depth)
    record.key, record.field = key, field
    by_key[key] = record


# --- the layouts ---------------------------------------------------------------------------

# One sizeof probe per record that has a name at file scope (nested ones come with their holder).
def probe_lines(records):
    lines = []
    for number, record in enumerate(records):
        if record.tag:
            spelled = f"{record.kind} {record.tag}"
        elif record.typedefs:
            spelled = record.typedefs[0]
        else:
            continue
        lines.append(f"typedef char __vx_size_probe_{number}[sizeof({spelled})];")
    return "\n".join(lines)


# {key: (size in bytes, [field offsets in bits])} from -fdump-record-layouts-simple.
def read_layouts(dump_text):
    layouts = {}
    for block in dump_text.split("*** Dumping AST Record Layout")[1:]:
        kind = re.search(r"^Type: (.*)$", block, re.M)
        size = re.search(r"^\s*Size:(\d+)$", block, re.M)
        offsets = re.search(r"FieldOffsets: \[([^\]]*)\]", block)
        if kind and size:
            bits = [int(value) for value in offsets.group(1).replace(",", " ").split()] if offsets else []
            layouts.setdefault(record_key(kind.group(1)), (int(size.group(1)) // 8, bits))
    return layouts


# Every record of the header as clang's syntax tree has it, and the errors clang reports on TEXT.
def clang_records(text, target, options, layout):
    ast, stderr = run_clang(text, target, options, layout, ["-Xclang", "-ast-dump"])
    errors = [line for line in stderr.splitlines() if " error: " in line]
    return read_records(ast), errors


# Gives each record its size and field offsets from clang's layouts, with the sizeof probes and,
# after `#line 1 "audit.c"`, the assertions of the equal structures in the same run; their errors.
def lay_out(records, text, assertion_lines, target, options, layout):
    lines = [text, probe_lines(records), '#line 1 "audit.c"'] + assertion_lines
    dump, stderr = run_clang("\n".join(lines) + "\n", target, options, layout,
                             ["-Xclang", "-fdump-record-layouts-simple"])
    layouts = read_layouts(dump)
    for record in records:
        if record.key in layouts:
            record.size, record.offsets = layouts[record.key]
    return audit_errors(stderr)


# --- the assertions of the equal structures ------------------------------------------------

# A member of vx's file that C can name: a plain identifier that is not one of the listing's
# own names, and shorter than the names vx cuts.
def nameable(member):
    name = member.get("name", "")
    return (IDENTIFIER.match(name) and len(name) < NAME_LIMIT and not name.startswith("__anonymous")
            and not name.startswith("__vx"))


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


# The equal structures to audit: (name, C spelling, record of vx's file).
def equal_structures(check, file_json):
    records = file_json.get("structs", [])
    out = []
    for entry in (check or {}).get("structures", []):
        spelling, record = entry.get("c", ""), entry.get("record")
        if entry.get("result") != "equal" or "__vx" in spelling:
            continue
        if not SPELLING.match(spelling) and not NESTED.match(spelling):
            continue
        if isinstance(record, int) and 0 < record <= len(records):
            out.append((entry.get("name", ""), spelling, records[record - 1]))
    return out


# The verdict on each equal structure out of clang's errors on its line: confirmed, wrong or unconfirmed.
def judge_structures(structures, errors):
    result = {"confirmed_names": [], "wrong": [], "unconfirmed": []}
    problems = {}
    for line, message in errors:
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
    return result


# --- matching vx's records -----------------------------------------------------------------

# A member name of vx's file without bit width, dimensions or a type word vx kept in it.
def member_name(name):
    name = re.sub(r"\s*:\s*\d+$", "", name)
    name = re.sub(r"\[[^\]]*\]", "", name).strip()
    return name.split()[-1] if name.split() else name


# For each record of vx's file (by position), the C record it stands for, or None; and the
# positions matched only by the order of records that cut to one name and have the same members.
def match_records(records, file_records):
    tags, typedefs = collections.defaultdict(list), collections.defaultdict(list)
    for record in records:
        if record.tag:
            tags[record.tag[:NAME_LIMIT]].append(record)
        for name in record.typedefs:
            if record not in typedefs[name[:NAME_LIMIT]]:
                typedefs[name[:NAME_LIMIT]].append(record)
    matched = [None] * len(file_records)
    taken, by_order = set(), set()
    children = nested_positions(file_records)
    nested = set(children.values())
    occurrences = collections.Counter(entry["name"] for entry in file_records)
    for index, entry in enumerate(file_records):
        if index in nested and occurrences[entry["name"]] > 1:
            continue  # a nested record named by its member, beside a record of that name: its holder tells
        for names in (tags, typedefs):
            found = names.get(entry["name"], [])
            if len(found) > 1:
                if len(same_members(found, entry)) > 1:
                    by_order.add(index)
                found = same_members([record for record in found if id(record) not in taken], entry)[:1]
            if len(found) == 1:
                matched[index] = found[0]
                taken.add(id(found[0]))
                break
    match_cut_names(records, file_records, matched, by_order)
    match_nested(records, file_records, matched, children)
    return matched, by_order


# The candidates whose fields best have the names of the members of vx's record ENTRY, in order
# (names cut as vx stores them; anonymous members, nameless in C and named in vx's file, left out).
def same_members(candidates, entry):
    c_names = [[field[0][:NAME_LIMIT] for field in record.fields if field[0]] for record in candidates]
    known = {name for names in c_names for name in names}
    names = [name for name in (member_name(member["name"]) for member in entry.get("members", [])) if name in known]
    scored = [(difflib.SequenceMatcher(None, fields, names, autojunk=False).ratio() if fields or names else 1.0,
               record) for fields, record in zip(c_names, candidates)]
    best = max((score for score, _ in scored), default=0.0)
    return [record for score, record in scored if score == best and score >= 0.5]


# Matches the names vx's file tells apart after cutting (`LONGNAME_2`): same start, same members
# (the first such record of C not matched yet, as both keep the header's order).
def match_cut_names(records, file_records, matched, by_order):
    taken = {id(record) for record in matched if record is not None}
    for index, entry in enumerate(file_records):
        name = entry["name"]
        if matched[index] is not None or (len(name) < NAME_LIMIT and not re.search(r"_\d+$", name)):
            continue
        start = re.sub(r"_\d+$", "", name) if re.search(r"_\d+$", name) else name
        candidates = [record for record in records if any(
            len(c_name) >= NAME_LIMIT - 1 and c_name.startswith(start) for c_name in record.names())]
        if len(same_members(candidates, entry)) > 1:
            by_order.add(index)
        found = same_members([record for record in candidates if id(record) not in taken], entry)
        if found:
            matched[index] = found[0]
            taken.add(id(found[0]))


# {(holder position, member position): position of the nested record vx wrote for that member}.
# vx writes the records nested in a record right before it, in the order of their members,
# each after its own nested records.
def nested_positions(file_records):
    children = {}

    # The position of the first record nested in the record at INDEX (or INDEX itself).
    def start_of(index, depth):
        cursor = index
        members = file_records[index].get("members", [])
        for number in range(len(members) - 1, -1, -1):
            if depth > 64 or cursor == 0:
                break
            if file_records[cursor - 1]["name"] == members[number].get("typeName"):
                children[(index, number)] = cursor - 1
                cursor = start_of(cursor - 1, depth + 1)
        return cursor

    for index in range(len(file_records)):
        start_of(index, 0)
    return children


# Matches the records vx names by a member (or a made name) through their holder, until none is left.
def match_nested(records, file_records, matched, children):
    by_key = {record.key: record for record in records}
    positions = collections.defaultdict(list)
    for index, entry in enumerate(file_records):
        positions[entry["name"]].append(index)
    progress = True
    while progress:
        progress = False
        for holder_index, holder in enumerate(file_records):
            c_holder = matched[holder_index]
            if c_holder is None:
                continue
            anonymous = [field for field in c_holder.fields if field[0] is None
                         and by_key.get(record_key(element_type(field[2])))]
            for number, member in enumerate(holder.get("members", [])):
                field = next((f for f in c_holder.fields
                              if f[0] and f[0][:NAME_LIMIT] == member_name(member["name"])), None)
                if field is None and anonymous and (holder_index, number) in children:
                    field = anonymous.pop(0)
                child = children.get((holder_index, number))
                if child is None and len(positions.get(member.get("typeName"), [])) == 1:
                    child = positions[member["typeName"]][0]  # a record of a made name, written apart
                if child is None or matched[child] is not None or field is None:
                    continue
                target = by_key.get(record_key(element_type(field[2])))
                if target is not None:
                    matched[child] = target
                    progress = True


# --- comparing the sizes -------------------------------------------------------------------

# Where vx's record first parts from C's, and the C field most likely to blame: (text, field).
def first_difference(record, entry):
    members = [(member_name(m["name"]), m) for m in entry.get("members", [])]
    used = set()
    previous = None
    for field, bits in zip(record.fields, record.offsets):
        name = field[0]
        if name is None:
            found = None
        else:
            found = next((i for i, (n, _) in enumerate(members) if n == name[:NAME_LIMIT] and i not in used),
                         None)
        if found is None:
            if name is not None:
                return f"member {name} ({field[1]}) at C offset {bits // 8} is not in vx's record", field
            continue
        used.add(found)
        if members[found][1]["offset"] != bits // 8:
            return (f"member {name} at C offset {bits // 8}, vx offset {members[found][1]['offset']}",
                    previous or field)
        previous = field
    return "only the size", previous


# For records of one size: the first named member (not a bit-field) vx has elsewhere or not at all, or None.
def member_apart(record, entry):
    members = [(member_name(m["name"]), m["offset"]) for m in entry.get("members", [])]
    used = set()
    for (name, sugared, _, bitfield), bits in zip(record.fields, record.offsets):
        if name is None or bitfield:
            continue
        found = next((i for i, (n, _) in enumerate(members) if n == name[:NAME_LIMIT] and i not in used), None)
        if found is None:
            return f"member {name} ({sugared}) at C offset {bits // 8} is not in vx's record"
        used.add(found)
        if members[found][1] != bits // 8:
            return f"member {name} at C offset {bits // 8}, vx offset {members[found][1]}"
    return None


# A short name of what probably makes the sizes part, in the layout mode.
def likely_cause(record, field, differing, layout):
    if record.aligned:
        return "aligned attribute in C" + (" (pack(1) does not undo it)" if layout == "packed" else "")
    if field is None:
        return "no member of C's record in vx's (empty or all dropped)"
    name, sugared, canonical, bitfield = field
    base = element_type(canonical)
    if name is None:
        return "anonymous struct/union member"
    if bitfield:
        return "bit-field"
    if "long long" in canonical or "__int128" in canonical:
        return "64-bit (or wider) integer"
    if re.search(r"\[\]$", canonical):
        return "flexible array member"
    if base in ("float", "long double", "double", "_Complex float", "_Complex double"):
        return f"floating type ({base})"
    if "(*)" in canonical or "(^)" in canonical:
        return "function pointer"
    if "__vector_size__" in canonical or "vector" in canonical:
        return "vector type"
    if len(name) > NAME_LIMIT or len(sugared) > NAME_LIMIT:
        return "name longer than 32 characters"
    if "[" in canonical and "[" not in sugared:
        return "array typedef"
    if record_key(base) in differing:
        return "nested record differs"
    if "[" in canonical:
        return "array member"
    if base.startswith("enum "):
        return "enumeration type"
    if base == "_Bool":
        return "_Bool"
    return f"other ({sugared})"


# {record position (0-based): (result, the check's C size or None)} from sdfdump --check --json, or {}.
def check_results(check_json):
    if not check_json:
        return {}
    return {entry["record"] - 1: (entry["result"], entry.get("size", {}).get("c"))
            for entry in check_json.get("structures", []) if "record" in entry}


# The C spellings of the records sdfdump --check names as missing from the file (a set; None without a check).
def check_missing(check_json):
    if not check_json:
        return None
    return {entry.get("c") for entry in check_json.get("structures", []) if entry.get("result") == "missing"}


# What the comparison of one header's records needs beside each record: vx's records, the
# positions of those matched to each C record, the keys of C records whose sizes differ, the
# listing's text, the check's results by position, the positions matched only by order, the mode.
Comparison = collections.namedtuple("Comparison", "file_records per_record differing listing_text checked "
                                                  "by_order layout")


# The sizes of one header: every record of C against the records of vx's file matched to it.
def compare_sizes(records, file_json, listing_text, check_json, layout):
    file_records = file_json["structs"] if file_json else []
    matched, by_order = match_records(records, file_records)
    per_record = collections.defaultdict(list)
    for index, record in enumerate(matched):
        if record is not None:
            per_record[id(record)].append(index)
    differing = {record.key for record in records
                 if any(record.size is not None and file_records[i]["size"] != record.size
                        for i in per_record[id(record)])}
    comparison = Comparison(file_records, per_record, differing, NO_FILE if file_json is None else listing_text,
                            check_results(check_json), by_order, layout)
    sizes = empty_sizes(file_records, matched)
    for record in records:
        compare_record(sizes, record, comparison)
    named_missing = check_missing(check_json)
    if named_missing is not None and check_json.get("counts", {}).get("missing") is not None:
        sizes["check_silent_missing"] = [entry for entry in sizes["missing"] if entry["name"] not in named_missing]
    sizes["listing"] = file_json is not None
    return sizes


# The per-header figures before any record is compared: named and anonymous records of C,
# matched, equal; the lists of the different, missing and the check's findings.
def empty_sizes(file_records, matched):
    return {"vx_records": len(file_records),
            "vx_unmatched": [entry["name"] for entry, record in zip(file_records, matched) if record is None],
            "named": {"c": 0, "matched": 0, "equal": 0}, "anonymous": {"c": 0, "matched": 0, "equal": 0},
            "equal_names": [], "different": [], "missing": [], "no_size": [], "empty": [], "members_apart": [],
            "check_blind_spots": [], "check_c_sizes": []}


# Counts one record of C into SIZES: without a size, of no bytes, missing, equal or different.
def compare_record(sizes, record, comparison):
    group = sizes["named"] if record.names() else sizes["anonymous"]
    if record.size is None:
        sizes["no_size"].append(record.label())
        return
    if record.size == 0:
        sizes["empty"].append(record.label())  # vx writes no record of no bytes
        return
    group["c"] += 1
    indexes = comparison.per_record[id(record)]
    if not indexes:
        if record.names():
            sizes["missing"].append({"name": record.label(), "c_size": record.size,
                                     "cause": missing_cause(record, comparison.listing_text)})
        return
    group["matched"] += 1
    note_check_sizes(sizes, record, indexes, comparison)
    wrong = [i for i in indexes if comparison.file_records[i]["size"] != record.size]
    if wrong:
        note_difference(sizes, record, wrong[0], comparison)
        return
    apart = member_apart(record, comparison.file_records[indexes[0]])
    if apart:
        sizes["members_apart"].append({"name": record.label(), "size": record.size, "where": apart})
    group["equal"] += 1
    if record.names():
        sizes["equal_names"].append(record.label())


# Notes the records of vx's file at INDEXES whose C size in the check is not clang's size of RECORD.
def note_check_sizes(sizes, record, indexes, comparison):
    for i in indexes:
        check_size = comparison.checked.get(i, (None, None))[1]
        if check_size is not None and check_size != record.size and i not in comparison.by_order:
            sizes["check_c_sizes"].append({"name": record.label(), "vx_name": comparison.file_records[i]["name"],
                                           "c_size": record.size, "check_c_size": check_size,
                                           "vx_size": comparison.file_records[i]["size"]})


# Notes RECORD as different from vx's record at WRONG: where they part and why, and whether the check calls it equal.
def note_difference(sizes, record, wrong, comparison):
    entry = comparison.file_records[wrong]
    where, field = first_difference(record, entry)
    difference = {"name": record.label(), "named": bool(record.names()), "vx_name": entry["name"],
                  "c_size": record.size, "vx_size": entry["size"], "where": where,
                  "cause": likely_cause(record, field, comparison.differing - {record.key}, comparison.layout),
                  "check": comparison.checked.get(wrong, (None,))[0], "by_order": wrong in comparison.by_order}
    sizes["different"].append(difference)
    if difference["check"] == "equal":
        sizes["check_blind_spots"].append(difference)


# Why a record of C is not in vx's file, as far as the listing tells (None: no listing was made).
def missing_cause(record, listing_text):
    if listing_text is None:
        return "no listing given to look in"
    if listing_text is NO_FILE:
        return "no definition file (the listing or vx failed)"
    names = [name[:NAME_LIMIT] for name in record.names()]
    if any(re.search(r"\b" + re.escape(name) + r"\b", listing_text) for name in names):
        return "in the listing, not in vx's file"
    return "not in the listing"


# --- one header ----------------------------------------------------------------------------

# The audit of one header in the layout mode: the verdicts on the equal structures and the sizes.
def audit_header(args, file_json, check_json, listing_text):
    result = {"header": args.header, "target": args.target, "layout": args.layout, "problems": [],
              "confirmed_names": [], "wrong": [], "unconfirmed": []}
    structures = equal_structures(check_json, file_json)
    text = header_text(args.header, args.target, args.option, args.layout)
    if text is None:
        result["unconfirmed"] = [{"name": name, "reason": "clang -E failed"} for name, _, _ in structures]
        result["problems"].append("clang cannot preprocess the header")
        return result
    records, errors = clang_records(text, args.target, args.option, args.layout)
    if errors:
        result["problems"].append(f"clang reports {len(errors)} errors in the header, first: {errors[0]}")
    lines = [assertions(index, spelling, record) for index, (_, spelling, record) in enumerate(structures)]
    errors = lay_out(records, text, lines, args.target, args.option, args.layout)
    result.update(judge_structures(structures, errors))
    try:
        result["sizes"] = compare_sizes(records, file_json, listing_text, check_json, args.layout)
    except (KeyError, TypeError, ValueError, IndexError) as fault:  # the verdicts on the equal ones still stand
        result["problems"].append(f"the sizes cannot be compared: {type(fault).__name__}: {fault}")
    return result


# --- reading the inputs --------------------------------------------------------------------

# The JSON of sdfdump run with ARGUMENTS: (value, None), or (None, the problem).
def sdfdump_json(sdfdump, arguments):
    try:
        run = subprocess.run([sdfdump] + arguments, capture_output=True, text=True)
    except OSError as error:
        return None, f"{sdfdump}: {error.strerror}"
    try:
        return json.loads(run.stdout), None
    except ValueError:
        return None, run.stderr.strip() or f"sdfdump {' '.join(arguments)} gives no JSON"


# vx's file as sdfdump --json gives it, from FILE.sdf or its dump: (value, None), or (None, the problem).
def read_file(args):
    if args.file.endswith(".json"):
        return read_json(args.file)
    return sdfdump_json(args.sdfdump, ["--json", args.file])


# The check's JSON of the file: read from --check, run on FILE.sdf, or None on a dump; and a problem or None.
def read_check(args):
    if args.check:
        return read_json(args.check)
    if args.file.endswith(".json"):
        return None, None
    return sdfdump_json(args.sdfdump, ["--check", "--layout", args.layout, "--json", args.file, args.header,
                                       "--", "-target", args.target] + args.option)


# The JSON of the file at PATH: (value, None), or (None, the problem).
def read_json(path):
    try:
        with open(path, encoding="utf-8") as source:
            return json.load(source), None
    except (OSError, ValueError) as problem:
        return None, str(problem)


# The listing's text, or None when no --listing is given or it cannot be read.
def read_listing(path):
    if not path:
        return None
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            return source.read()
    except OSError:
        return None


# --- the report ----------------------------------------------------------------------------

# The readable report of one header: its records and sizes, then the verdicts on the equal structures.
def print_table(result, out):
    sizes = result.get("sizes")
    if sizes is None:
        out.write(f"{result['header']}: {' / '.join(result['problems'])}\n")
        return
    named, anonymous = sizes["named"], sizes["anonymous"]
    out.write("| header | C records | vx records | matched | equal | different | not in vx | anon matched/equal |\n")
    out.write("|---|---|---|---|---|---|---|---|\n")
    out.write(f"| {os.path.basename(result['header'])} | {named['c']} | {sizes['vx_records']} | {named['matched']} | "
              f"{named['equal']} | {len(sizes['different'])} | {len(sizes['missing'])} | "
              f"{anonymous['matched']}/{anonymous['equal']} of {anonymous['c']} |\n")
    out.write("\n| check says equal | confirmed | wrong | unconfirmed | check says equal, sizes differ | "
              "check's C size not clang's | missing, not named by the check |\n|---|---|---|---|---|---|---|\n")
    called = len(result["confirmed_names"]) + len(result["wrong"]) + len(result["unconfirmed"])
    silent = sizes.get("check_silent_missing")
    out.write(f"| {called} | {len(result['confirmed_names'])} | {len(result['wrong'])} | "
              f"{len(result['unconfirmed'])} | {len(sizes['check_blind_spots'])} | {len(sizes['check_c_sizes'])} | "
              f"{'-' if silent is None else len(silent)} |\n")


# (cause, record name, text) for every difference, missing record and check finding of one header.
def detail_lines(result):
    where = os.path.basename(result["header"])
    sizes = result.get("sizes") or {}
    for entry in result.get("wrong", []):
        yield ("check says equal, clang's assertions fail", entry["name"],
               f"{entry['name']} ({where}): {'; '.join(entry['failed'])}")
    for entry in sizes.get("different", []):
        order = "; matched by order among records of one cut name" if entry.get("by_order") else ""
        check = f"; check: {entry['check']}" if entry.get("check") else ""
        text = f"{entry['name']} ({where}): C {entry['c_size']}, vx {entry['vx_size']}; {entry['where']}"
        yield "differs: " + entry["cause"], entry["name"], text + check + order
        if entry.get("check") == "equal":
            yield "check says equal, sizes differ", entry["name"], text + order
    for entry in sizes.get("missing", []):
        yield "not in vx's file: " + entry["cause"], entry["name"], f"{entry['name']} ({where}): C {entry['c_size']}"
    for entry in sizes.get("members_apart", []):
        yield ("same size, a member elsewhere (counted equal)", entry["name"],
               f"{entry['name']} ({where}): size {entry['size']}; {entry['where']}")
    for name in sizes.get("empty", []):
        yield "C record of no bytes (vx writes none; left out of the figures)", name, f"{name} ({where})"
    for entry in sizes.get("check_silent_missing", []):
        yield ("not in vx's file and not named missing by the check", entry["name"],
               f"{entry['name']} ({where}): C {entry['c_size']}")
    for entry in sizes.get("check_c_sizes", []):
        yield ("the check's C size is not clang's", entry["name"],
               f"{entry['name']} ({where}): clang {entry['c_size']}, check {entry['check_c_size']}, vx {entry['vx_size']}")


# The differences of RESULTS, grouped by likely cause, as markdown under a heading TITLE: the
# findings of the check first, then the largest group; a record found in several headers once,
# with the first header and their number.
def details_text(title, results):
    groups = collections.defaultdict(dict)
    for result in results:
        for cause, name, line in detail_lines(result):
            entry = groups[cause].setdefault(name, [line, 0])
            entry[1] += 1
    out = [f"## {title}", ""]
    problems = [f"{os.path.basename(r['header'])}: {problem}" for r in results for problem in r.get("problems", [])]
    if problems:
        out += [f"### problems of the headers ({len(problems)})", ""] + [f"- {line}" for line in problems] + [""]
    order = sorted(groups, key=lambda cause: (not cause.startswith("check says"), -len(groups[cause])))
    for cause in order:
        out += [f"### {cause} ({len(groups[cause])})", ""]
        out += [f"- {line}" + (f" [in {headers} headers]" if headers > 1 else "") for line, headers in
                groups[cause].values()]
        out.append("")
    return "\n".join(out) + "\n"


# True when the audit finds a structure the check calls equal that clang lays out otherwise.
def check_is_wrong(result):
    return bool(result["wrong"] or result.get("sizes", {}).get("check_blind_spots"))


# --- the command ---------------------------------------------------------------------------

# Reads the command line.
def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="audit.py", description=__doc__.splitlines()[0])
    parser.add_argument("header", metavar="HEADER", help="the C header vx's file was made of")
    parser.add_argument("file", metavar="FILE", help="vx's file of HEADER (FILE.sdf) or sdfdump --json's dump of it")
    parser.add_argument("--layout", choices=["abi", "packed"], default="abi",
                        help="the layout mode of the file (default abi)")
    parser.add_argument("--target", default="i686-linux-gnu", metavar="T",
                        help="clang's target (default i686-linux-gnu)")
    parser.add_argument("--option", action="append", default=[], help="an option of clang (repeatable)")
    parser.add_argument("--check", metavar="CHECK.json", help="sdfdump --check --json's output on the file (default: run it)")
    parser.add_argument("--listing", metavar="LISTING", help="the listing vx compiled, to tell why a record is missing")
    parser.add_argument("--sdfdump", metavar="PATH", help="the sdfdump that reads FILE.sdf (default: the first on PATH)")
    parser.add_argument("--json", metavar="OUT.json", help="write the audit as JSON to this file")
    parser.add_argument("--details", metavar="FILE.md", help="write every difference, grouped by likely cause, to this file")
    parser.add_argument("--quiet", action="store_true", help="print no table")
    parser.add_argument("--assert", dest="assert_check", action="store_true",
                        help="exit 1 when the check calls a structure equal that clang lays out otherwise")
    args = parser.parse_args(argv)
    args.sdfdump = args.sdfdump or shutil.which("sdfdump") or "sdfdump"
    return args


# Writes the JSON and the details asked for, prints the table; gives the exit status.
def report(args, result):
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(result, out, indent=1)
            out.write("\n")
    if args.details:
        with open(args.details, "w", encoding="utf-8") as out:
            out.write(details_text(os.path.basename(args.header), [result]))
    if not args.quiet:
        print_table(result, sys.stdout)
    return 1 if args.assert_check and check_is_wrong(result) else 0


# Audits the header given on the command line; gives the exit status.
def main(argv):
    args = parse_arguments(argv)
    if shutil.which("clang") is None:
        print("audit.py: clang is not installed", file=sys.stderr)
        return 2
    file_json, problem = read_file(args)
    check_json, check_problem = read_check(args) if file_json is not None else (None, None)
    if problem or check_problem:
        print(f"audit.py: {problem or check_problem}", file=sys.stderr)
        return 2
    result = audit_header(args, file_json, check_json, read_listing(args.listing))
    return report(args, result)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
