#!/usr/bin/env python3
"""Size audit: every structure of vx's definition file against clang's own packed layout.

For each header, clang itself (the compiler, not libclang and not the tools' C reader)
preprocesses `#pragma pack(1)` + `#include "HEADER"`, the header's own `#pragma pack`
lines are taken out, the syntax tree (-ast-dump) lists every record the header defines
with its tag, typedef names and fields, and a second run with one sizeof probe per record
dumps the layouts clang computes (-fdump-record-layouts-simple; -mms-bitfields outside
mingw, so that bit-fields take the platform's units). Those sizes are compared with the
sizes vx wrote, matched by name (a tag, else a typedef name, cut to 32 characters as vx
stores them; names that cut alike by their members); a nested record without a name of
its own is matched through the member of its holder. With --build the pipeline runs too
(vx-listing, vx, sdfdump --json, and sdfdump --check to find records the check calls equal
while the sizes differ).

usage:
  size-audit.py --sdf FILE.sdf [--target T] HEADER [-- CLANG OPTIONS]
  size-audit.py --build DIR [--target T] [--work DIR] [--jobs N] HEADER... [-- CLANG OPTIONS]
  size-audit.py --build DIR --family NAME:TARGET:LISTFILE[:OPTION,OPTION] ... [--jobs N]
options: --check (with --sdf: compare with sdfdump --check too), --sdfdump PATH (with --sdf),
         --sample N (headers of each --family list), --json FILE (the summary),
         --details FILE (every difference, by likely cause), --quiet (no table),
         --assert (exit 1 when a family misses its share of equal structures:
         windows and mingw 99 %, every other family 97 %).
Exit status: 0, 1 when --assert fails, 2 for wrong arguments or a missing program.
"""

import argparse
import collections
import concurrent.futures
import difflib
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

NAME_LIMIT = 32
NO_FILE = object()
THRESHOLDS = {"windows": 99.0, "mingw": 99.0}
DEFAULT_THRESHOLD = 97.0
ANONYMOUS_AT = re.compile(r"\((?:unnamed|anonymous)(?: struct| union)? at ([^()]+:\d+:\d+)\)")
AST_LINE = re.compile(r"^(?P<prefix>[ |`-]*)(?P<kind>[A-Za-z]+) 0x[0-9a-f]+ (?P<rest>.*)$")
RECORD_TAIL = re.compile(r"\b(struct|union)(?: (\w+))? definition$")
PACK_PRAGMA = re.compile(r"^\s*#\s*pragma\s+pack\b")


class Record:
    """One record definition of the header, as clang's syntax tree has it."""

    def __init__(self, kind, tag, parent):
        self.kind, self.tag, self.parent = kind, tag, parent
        self.key = f"{kind} {tag}" if tag else None
        self.typedefs = []
        self.field = None          # the holder's member of an anonymous nested record
        self.fields = []           # [name or None, sugared type, canonical type, bit-field?]
        self.aligned = False
        self.size = None           # bytes, from clang's layout
        self.offsets = []          # bits, one per field

    def names(self):
        return ([self.tag] if self.tag else []) + self.typedefs

    def label(self):
        if self.tag:
            return f"{self.kind} {self.tag}"
        if self.typedefs:
            return self.typedefs[0]
        holder = self.parent.label() if self.parent else "?"
        return f"{holder}.{self.field or '(anonymous member)'}"


# --- clang -----------------------------------------------------------------------------

def clang_base(target, options):
    """The clang command line for TARGET: ms bit-fields everywhere, the user's options."""
    command = ["clang", "-target", target]
    if "mingw" not in target and "windows" not in target:
        command.append("-mms-bitfields")
    return command + list(options)


def preprocess(header, target, options, scratch):
    """Preprocesses pack(1) + the header; gives the text without the header's pack pragmas, and errors."""
    wrapper = os.path.join(scratch, "audit.c")
    with open(wrapper, "w") as out:
        out.write(f'#include "{os.path.abspath(header)}"\n')
    run = subprocess.run(clang_base(target, options) + ["-x", "c", "-E", wrapper],
                         capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        return None, run.stderr.strip().splitlines()[:3]
    lines = ["#pragma pack(1)"]
    lines += ["" if PACK_PRAGMA.match(line) else line for line in run.stdout.split("\n")]
    return "\n".join(lines) + "\n", []


def clang_on_text(text, target, options, scratch, name, dump):
    """Runs clang -fsyntax-only with DUMP (-Xclang options) on preprocessed TEXT; gives stdout and errors."""
    path = os.path.join(scratch, name)
    with open(path, "w") as out:
        out.write(text)
    run = subprocess.run(clang_base(target, options) + ["-x", "cpp-output", "-fsyntax-only", "-ferror-limit=0",
                                                        "-w"] + dump + [path],
                         capture_output=True, text=True, errors="replace")
    errors = [line for line in run.stderr.splitlines() if " error: " in line]
    return run.stdout, errors


# --- the records of the syntax tree ----------------------------------------------------

def record_key(type_text):
    """The key of a record type as the layout dump names it: '@FILE:L:C' for an anonymous one."""
    found = ANONYMOUS_AT.search(type_text)
    return "@" + found.group(1) if found else type_text.strip()


def element_type(canonical):
    """The canonical type without its array dimensions."""
    return re.sub(r"(\s*\[\d*\])+$", "", canonical).strip()


def decl_types(rest):
    """Name, sugared and canonical type of a FieldDecl/TypedefDecl line's rest."""
    quote = rest.find("'")
    if quote < 0:
        return None, None, None
    words = rest[:quote].split()
    name = words[-1] if words and re.fullmatch(r"[A-Za-z_]\w*", words[-1]) and words[-1] not in (
        "implicit", "referenced", "used") else None
    types = re.match(r"'([^']*)'(?::'([^']*)')?", rest[quote:])
    sugared = types.group(1)
    return name, sugared, types.group(2) or sugared


def read_records(ast_text):
    """Every record defined outside functions, with names and fields, from clang's -ast-dump text."""
    walk = AstWalk()
    for line in ast_text.split("\n"):
        match = AST_LINE.match(line)
        if match:
            walk.step(len(match["prefix"]) // 2, match["kind"], match["rest"])
    return [record for record in walk.records if record.key], walk.by_key


class AstWalk:
    """The state of one pass over the dump's lines: the nodes above the current line and the records so far."""

    def __init__(self):
        self.records, self.by_key, self.stack, self.pending = [], {}, [], {}

    def step(self, depth, kind, rest):
        """Takes one node of the tree at DEPTH."""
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

    def record(self, depth, holder, rest):
        """A RecordDecl line: a new record when it is a definition (an anonymous one waits for its key)."""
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

    def field(self, depth, record, rest):
        """A FieldDecl line: a field of RECORD, which names the anonymous record declared just before it."""
        name, sugared, canonical = decl_types(rest)
        if canonical is None:
            return None
        entry = [name, sugared, canonical, False]
        record.fields.append(entry)
        claim_anonymous(self.pending, self.by_key, depth, canonical, name)
        return entry

    def typedef(self, depth, rest):
        """A TypedefDecl line: one more name of the record it stands for."""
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

    def aligned(self, depth, holder):
        """An AlignedAttr line: the record it is on, or the record of the field it is on, sets an alignment."""
        owner = holder[1]
        if holder[0] == "FieldDecl" and depth >= 2 and self.stack[depth - 2]:
            owner = self.stack[depth - 2][1]
        if isinstance(owner, Record):
            owner.aligned = True


def claim_anonymous(pending, by_key, depth, canonical, field):
    """Gives the anonymous record just declared at DEPTH the key of the declaration that uses it."""
    key = record_key(element_type(canonical))
    if not key.startswith("@") or key in by_key or depth not in pending:
        return
    record = pending.pop(depth)
    record.key, record.field = key, field
    by_key[key] = record


# --- the layouts -----------------------------------------------------------------------

def probe_lines(records):
    """One sizeof probe per record that has a name at file scope (nested ones come with their holder)."""
    lines = []
    for number, record in enumerate(records):
        if record.tag:
            spelled = f"{record.kind} {record.tag}"
        elif record.typedefs:
            spelled = record.typedefs[0]
        else:
            continue
        lines.append(f"typedef char __vx_size_probe_{number}[sizeof({spelled})];")
    return "\n".join(lines) + "\n"


def read_layouts(dump_text):
    """{key: (size in bytes, [field offsets in bits])} from -fdump-record-layouts-simple."""
    layouts = {}
    for block in dump_text.split("*** Dumping AST Record Layout")[1:]:
        kind = re.search(r"^Type: (.*)$", block, re.M)
        size = re.search(r"^\s*Size:(\d+)$", block, re.M)
        offsets = re.search(r"FieldOffsets: \[([^\]]*)\]", block)
        if kind and size:
            bits = [int(value) for value in offsets.group(1).replace(",", " ").split()] if offsets else []
            layouts.setdefault(record_key(kind.group(1)), (int(size.group(1)) // 8, bits))
    return layouts


def clang_records(header, target, options):
    """Every record of the header with clang's size: (records, problems)."""
    with tempfile.TemporaryDirectory(prefix="size-audit-") as scratch:
        text, problems = preprocess(header, target, options, scratch)
        if text is None:
            return None, ["clang cannot preprocess the header: " + " / ".join(problems)]
        ast, errors = clang_on_text(text, target, options, scratch, "audit.i", ["-Xclang", "-ast-dump"])
        records, _ = read_records(ast)
        dump, _ = clang_on_text(text + probe_lines(records), target, options, scratch, "probes.i",
                                ["-Xclang", "-fdump-record-layouts-simple"])
    layouts = read_layouts(dump)
    for record in records:
        if record.key in layouts:
            record.size, record.offsets = layouts[record.key]
    if errors:
        problems.append(f"clang reports {len(errors)} errors in the header, first: {errors[0]}")
    return records, problems


# --- matching vx's records ---------------------------------------------------------------

def member_name(name):
    """A member name of vx's file without bit width, dimensions or a type word vx kept in it."""
    name = re.sub(r"\s*:\s*\d+$", "", name)
    name = re.sub(r"\[[^\]]*\]", "", name).strip()
    return name.split()[-1] if name.split() else name


def match_records(records, file_records):
    """For each record of vx's file (by position), the C record it stands for, or None; and the
    positions matched only by the order of records that cut to one name and have the same members."""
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


def same_members(candidates, entry):
    """The candidates whose fields best have the names of the members of vx's record ENTRY, in order
    (names cut as vx stores them; anonymous members, nameless in C and named in vx's file, left out)."""
    c_names = [[field[0][:NAME_LIMIT] for field in record.fields if field[0]] for record in candidates]
    known = {name for names in c_names for name in names}
    names = [name for name in (member_name(member["name"]) for member in entry.get("members", [])) if name in known]
    scored = [(difflib.SequenceMatcher(None, fields, names, autojunk=False).ratio() if fields or names else 1.0,
               record) for fields, record in zip(c_names, candidates)]
    best = max((score for score, _ in scored), default=0.0)
    return [record for score, record in scored if score == best and score >= 0.5]


def match_cut_names(records, file_records, matched, by_order):
    """Matches the names vx's file tells apart after cutting (`LONGNAME_2`): same start, same members
    (the first such record of C not matched yet, as both keep the header's order)."""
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


def nested_positions(file_records):
    """{(holder position, member position): position of the nested record vx wrote for that member}.

    vx writes the records nested in a record right before it, in the order of their members,
    each after its own nested records."""
    children = {}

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


def match_nested(records, file_records, matched, children):
    """Matches the records vx names by a member (or a made name) through their holder, until none is left."""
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


# --- comparing ---------------------------------------------------------------------------

def first_difference(record, entry):
    """Where vx's record first parts from C's, and the C field most likely to blame: (text, field)."""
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


def member_apart(record, entry):
    """For records of one size: the first named member (not a bit-field) vx has elsewhere or not at all, or None."""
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


def likely_cause(record, field, differing):
    """A short name of what probably makes the sizes part."""
    if record.aligned:
        return "aligned attribute in C (pack(1) does not undo it)"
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


def audit_header(header, target, options, file_json, listing_text=None, check_json=None):
    """The audit of one header: counts, lists and problems, as a dict."""
    records, problems = clang_records(header, target, options)
    result = {"header": header, "target": target, "problems": problems}
    if records is None:
        result["clang"] = False
        return result
    file_records = file_json["structs"] if file_json else []
    matched, by_order = match_records(records, file_records)
    per_record = collections.defaultdict(list)
    for index, record in enumerate(matched):
        if record is not None:
            per_record[id(record)].append(index)
    differing = {record.key for record in records
                 if any(record.size is not None and file_records[i]["size"] != record.size
                        for i in per_record[id(record)])}
    checked = check_results(check_json)
    if file_json is None:
        listing_text = NO_FILE
    result.update(counts_and_lists(records, file_records, matched, per_record, differing, listing_text, checked,
                                   by_order))
    named_missing = check_missing(check_json)
    if named_missing is not None and check_json.get("counts", {}).get("missing") is not None:
        result["check_silent_missing"] = [entry for entry in result["missing"] if entry["name"] not in named_missing]
    result["clang"] = True
    result["listing"] = file_json is not None
    return result


def check_results(check_json):
    """{record position (0-based): (result, the check's C size or None)} from sdfdump --check --json, or {}."""
    if not check_json:
        return {}
    return {entry["record"] - 1: (entry["result"], entry.get("size", {}).get("c"))
            for entry in check_json.get("structures", []) if "record" in entry}


def check_missing(check_json):
    """The C spellings of the records sdfdump --check names as missing from the file (a set; None without a check)."""
    if not check_json:
        return None
    return {entry.get("c") for entry in check_json.get("structures", []) if entry.get("result") == "missing"}


def counts_and_lists(records, file_records, matched, per_record, differing, listing_text, checked, by_order):
    """The per-header figures: named and anonymous records of C, matched, equal, different, missing."""
    out = {"vx_records": len(file_records),
           "vx_unmatched": [entry["name"] for entry, record in zip(file_records, matched) if record is None],
           "named": {"c": 0, "matched": 0, "equal": 0}, "anonymous": {"c": 0, "matched": 0, "equal": 0},
           "equal_names": [], "different": [], "missing": [], "no_size": [], "empty": [], "members_apart": [], "check_blind_spots": [],
           "check_c_sizes": []}
    for record in records:
        group = out["named"] if record.names() else out["anonymous"]
        if record.size is None:
            out["no_size"].append(record.label())
            continue
        if record.size == 0:
            out["empty"].append(record.label())  # vx writes no record of no bytes
            continue
        group["c"] += 1
        indexes = per_record[id(record)]
        if not indexes:
            if record.names():
                out["missing"].append({"name": record.label(), "c_size": record.size,
                                       "cause": missing_cause(record, listing_text)})
            continue
        group["matched"] += 1
        for i in indexes:
            check_size = checked.get(i, (None, None))[1]
            if check_size is not None and check_size != record.size and i not in by_order:
                out["check_c_sizes"].append({"name": record.label(), "vx_name": file_records[i]["name"],
                                             "c_size": record.size, "check_c_size": check_size,
                                             "vx_size": file_records[i]["size"]})
        wrong = [i for i in indexes if file_records[i]["size"] != record.size]
        if not wrong:
            apart = member_apart(record, file_records[indexes[0]])
            if apart:
                out["members_apart"].append({"name": record.label(), "size": record.size, "where": apart})
            group["equal"] += 1
            if record.names():
                out["equal_names"].append(record.label())
            continue
        entry = file_records[wrong[0]]
        where, field = first_difference(record, entry)
        difference = {"name": record.label(), "named": bool(record.names()), "vx_name": entry["name"], "c_size": record.size,
                      "vx_size": entry["size"], "where": where,
                      "cause": likely_cause(record, field, differing - {record.key}),
                      "check": checked.get(wrong[0], (None,))[0], "by_order": wrong[0] in by_order}
        out["different"].append(difference)
        if difference["check"] == "equal":
            out["check_blind_spots"].append(difference)
    return out


def missing_cause(record, listing_text):
    """Why a record of C is not in vx's file, as far as the listing tells (None: no listing was made)."""
    if listing_text is None:
        return "no listing given to look in"
    if listing_text is NO_FILE:
        return "no definition file (the listing or vx failed)"
    names = [name[:NAME_LIMIT] for name in record.names()]
    if any(re.search(r"\b" + re.escape(name) + r"\b", listing_text) for name in names):
        return "in the listing, not in vx's file"
    return "not in the listing"


# --- the pipeline --------------------------------------------------------------------------

def run_pipeline(build, header, target, options, work):
    """vx-listing, vx, sdfdump --json and --check on HEADER in WORK: (file json, listing text, check json, note)."""
    os.makedirs(work, exist_ok=True)
    for old in glob.glob(os.path.join(work, "*.sdf")):
        os.remove(old)
    listing = os.path.join(work, "x.lst")
    run = subprocess.run([os.path.join(build, "vx-listing"), "--layout", "packed", "--target", target, header, "-o", listing, "--"]
                         + list(options), capture_output=True, text=True, errors="replace")
    if run.returncode != 0 or not os.path.exists(listing):
        return None, None, None, "no listing: " + (run.stderr.strip().splitlines() or ["?"])[-1]
    subprocess.run([os.path.join(build, "vx"), "/f:x.lst"], cwd=work, capture_output=True,
                   stdin=subprocess.DEVNULL)
    sdf = glob.glob(os.path.join(work, "*.sdf")) + glob.glob(os.path.join(work, "*.SDF"))
    with open(listing, errors="replace") as source:
        listing_text = source.read()
    if not sdf:
        return None, listing_text, None, "vx wrote no definition file"
    dump = subprocess.run([os.path.join(build, "sdfdump"), "--json", sdf[0]], capture_output=True, text=True)
    if dump.returncode != 0:
        return None, listing_text, None, "sdfdump cannot read vx's file: " + dump.stderr.strip()
    check = subprocess.run([os.path.join(build, "sdfdump"), "--check", "--layout", "packed", "--json", sdf[0], header, "--",
                            "-target", target] + list(options), capture_output=True, text=True)
    try:
        check_json = json.loads(check.stdout)
    except ValueError:
        check_json = None
    return json.loads(dump.stdout), listing_text, check_json, None


def one_job(job, args):
    """Audits one (family, header, target, options) job; gives its result dict (a failure of the audit
    itself becomes a problem of that header)."""
    try:
        return audit_job(job, args)
    except Exception as error:  # one header's fault must not lose the others' results
        return {"family": job[0], "header": job[1], "target": job[2], "clang": False,
                "problems": [f"the audit fails: {type(error).__name__}: {error}"]}


def audit_job(job, args):
    """Audits one (family, header, target, options) job; gives its result dict."""
    family, header, target, options, number = job
    if args.sdf:
        file_json = args.sdf_json
        check_json = None
        if args.check:
            check = subprocess.run([args.sdfdump, "--check", "--layout", "packed", "--json", args.sdf, header, "--", "-target", target]
                                   + list(options), capture_output=True, text=True)
            try:
                check_json = json.loads(check.stdout)
            except ValueError:
                pass
        result = audit_header(header, target, options, file_json, None, check_json)
    else:
        work = os.path.join(args.work, family, f"{number}-{os.path.basename(header)}")
        try:
            file_json, listing_text, check_json, note = run_pipeline(args.build, header, target, options, work)
        except OSError as error:
            file_json, listing_text, check_json = None, None, None
            note = f"the pipeline cannot run: {error.filename}: {error.strerror}"
        result = audit_header(header, target, options, file_json, listing_text, check_json)
        if note:
            result["problems"].insert(0, note)
    result["family"] = family
    return result


def default_family(header, target):
    """The family of a header given on the command line."""
    if "mingw" in target:
        return "windows" if os.path.basename(header) == "windows.h" else "mingw"
    return "linux-and-libraries"


def read_jobs(args, options):
    """Every job to run: positional headers, then the headers of each --family list."""
    jobs = [(default_family(header, args.target), header, args.target, options, n)
            for n, header in enumerate(args.headers)]
    for family in args.family:
        parts = family.split(":")
        if len(parts) < 3:
            sys.exit(f"size-audit.py: --family expects NAME:TARGET:LISTFILE[:OPTIONS], got {family}")
        name, target, listfile = parts[:3]
        extra = [option for option in ":".join(parts[3:]).split(",") if option] + options
        with open(listfile) as source:
            headers = [line.strip() for line in source if line.strip() and not line.startswith("#")]
        if args.sample:
            step = max(1, len(headers) // args.sample)
            headers = headers[::step][:args.sample]
        jobs += [(name, header, target, extra, n) for n, header in enumerate(headers)]
    return jobs


# --- figures ----------------------------------------------------------------------------------

def family_figures(results):
    """Per family: structures counted once by their C name (the worst over its headers)."""
    worst = collections.defaultdict(dict)
    rank = {"equal": 0, "missing": 1, "different": 2}
    windows_names = set()
    for result in results:
        if not result.get("clang"):
            continue
        statuses = record_statuses(result)
        if result["family"] == "windows":
            windows_names.update(statuses)
        for name, status in statuses.items():
            old = worst[result["family"]].get(name)
            if old is None or rank[status] > rank[old]:
                worst[result["family"]][name] = status
    figures = {}
    for family, statuses in worst.items():
        if family == "mingw":
            statuses = {n: s for n, s in statuses.items() if n not in windows_names}
        counted = collections.Counter(statuses.values())
        headers = [r for r in results if r["family"] == family]
        total = len(statuses)
        figures[family] = {
            "headers": len(headers), "clang": sum(1 for r in headers if r.get("clang")),
            "listing": sum(1 for r in headers if r.get("listing")), "structures": total,
            "equal": counted["equal"], "different": counted["different"], "missing": counted["missing"],
            "equal_percent": round(100.0 * counted["equal"] / total, 1) if total else 0.0,
            "check_blind_spots": sum(len(r.get("check_blind_spots", [])) for r in headers),
            "check_c_sizes": sum(len(r.get("check_c_sizes", [])) for r in headers),
            "threshold": THRESHOLDS.get(family, DEFAULT_THRESHOLD)}
    return figures


def record_statuses(result):
    """{C name: equal | different | missing} for the named records of one header's result."""
    statuses = {name: "equal" for name in result["equal_names"]}
    statuses.update({entry["name"]: "missing" for entry in result["missing"]})
    statuses.update({entry["name"]: "different" for entry in result["different"] if entry["named"]})
    return statuses


def print_table(results, figures, out):
    """The readable report: one line per header, then the families."""
    out.write("| header | C records | vx records | matched | equal | different | not in vx | anon matched/equal |\n")
    out.write("|---|---|---|---|---|---|---|---|\n")
    for result in results:
        if not result.get("clang"):
            out.write(f"| {result['header']} | clang fails: {' / '.join(result['problems'])} |\n")
            continue
        named, anonymous = result["named"], result["anonymous"]
        out.write(f"| {result['header']} | {named['c']} | {result['vx_records']} | {named['matched']} | "
                  f"{named['equal']} | {len(result['different'])} | {len(result['missing'])} | "
                  f"{anonymous['matched']}/{anonymous['equal']} of {anonymous['c']} |\n")
    out.write("\n| family | headers | clang reads | listing | structures | equal | different | not in vx | "
              "check says equal, sizes differ | check's C size not clang's | target |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|\n")
    for family, f in figures.items():
        out.write(f"| {family} | {f['headers']} | {f['clang']} | {f['listing']} | {f['structures']} | "
                  f"{f['equal']} ({f['equal_percent']} %) | {f['different']} | {f['missing']} | "
                  f"{f['check_blind_spots']} | {f['check_c_sizes']} | {f['threshold']} % |\n")


def write_details(results, path):
    """Every difference and missing record, grouped by family and likely cause, as markdown;
    a record found in several headers of a family is listed once, with the first header and their number."""
    with open(path, "w") as out:
        for family in dict.fromkeys(r["family"] for r in results):
            groups = collections.defaultdict(dict)
            for result in (r for r in results if r["family"] == family and r.get("clang")):
                for cause, name, line in detail_lines(result):
                    entry = groups[cause].setdefault(name, [line, 0])
                    entry[1] += 1
            out.write(f"## {family}\n\n")
            problems = [f"{os.path.basename(r['header'])}: {problem}" for r in results
                        if r["family"] == family for problem in r["problems"]]
            if problems:
                out.write(f"### problems of the headers ({len(problems)})\n\n")
                out.writelines(f"- {line}\n" for line in problems)
                out.write("\n")
            order = sorted(groups, key=lambda cause: (not cause.startswith("check says"), -len(groups[cause])))
            for cause in order:
                out.write(f"### {cause} ({len(groups[cause])})\n\n")
                for line, headers in groups[cause].values():
                    out.write(f"- {line}" + (f" [in {headers} headers]" if headers > 1 else "") + "\n")
                out.write("\n")


def detail_lines(result):
    """(cause, record name, text) for every difference, missing record and check finding of one header."""
    where = os.path.basename(result["header"])
    for entry in result["different"]:
        order = "; matched by order among records of one cut name" if entry.get("by_order") else ""
        check = f"; check: {entry['check']}" if entry.get("check") else ""
        text = f"{entry['name']} ({where}): C {entry['c_size']}, vx {entry['vx_size']}; {entry['where']}"
        yield "differs: " + entry["cause"], entry["name"], text + check + order
        if entry.get("check") == "equal":
            yield "check says equal, sizes differ", entry["name"], text + order
    for entry in result["missing"]:
        yield "not in vx's file: " + entry["cause"], entry["name"], f"{entry['name']} ({where}): C {entry['c_size']}"
    for entry in result.get("members_apart", []):
        yield ("same size, a member elsewhere (counted equal)", entry["name"],
               f"{entry['name']} ({where}): size {entry['size']}; {entry['where']}")
    for name in result.get("empty", []):
        yield "C record of no bytes (vx writes none; left out of the figures)", name, f"{name} ({where})"
    for entry in result.get("check_silent_missing", []):
        yield ("not in vx's file and not named missing by the check", entry["name"],
               f"{entry['name']} ({where}): C {entry['c_size']}")
    for entry in result["check_c_sizes"]:
        yield ("the check's C size is not clang's", entry["name"],
               f"{entry['name']} ({where}): clang {entry['c_size']}, check {entry['check_c_size']}, vx {entry['vx_size']}")


def parse_arguments(argv):
    """The command line: options before `--`, clang's options after it."""
    options = []
    if "--" in argv:
        cut = argv.index("--")
        argv, options = argv[:cut], argv[cut + 1:]
    parser = argparse.ArgumentParser(prog="size-audit.py", description=__doc__.split("\n\n")[0],
                                     usage="size-audit.py (--sdf FILE.sdf | --build DIR) [OPTIONS] HEADER... "
                                           "[-- CLANG OPTIONS]",
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("headers", nargs="*", metavar="HEADER")
    parser.add_argument("--target", default="i686-linux-gnu")
    parser.add_argument("--sdf", help="vx's definition file of the one HEADER (no pipeline is run)")
    parser.add_argument("--sdfdump", help="the sdfdump that reads FILE.sdf (default: the first on PATH)")
    parser.add_argument("--check", action="store_true",
                        help="with --sdf: run sdfdump --check on the file too (--build always does)")
    parser.add_argument("--build", help="build tree with vx-listing, vx and sdfdump: run the pipeline")
    parser.add_argument("--family", action="append", default=[], metavar="NAME:TARGET:LISTFILE[:OPTIONS]")
    parser.add_argument("--sample", type=int, default=0, help="at most this many headers of each --family list")
    parser.add_argument("--work", help="where the pipeline keeps its files (default: a temporary directory)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--json", help="write the summary as JSON to this file")
    parser.add_argument("--details", help="write every difference, grouped by likely cause, to this file")
    parser.add_argument("--assert", dest="assert_targets", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args(argv)
    if not args.headers and not args.family:
        parser.error("no header given")
    if args.sdf and (args.build or len(args.headers) != 1 or args.family):
        parser.error("--sdf compares the file of one HEADER and takes no --build or --family")
    if not args.sdf and not args.build:
        parser.error("give --sdf FILE.sdf or --build DIR")
    return args, options


def read_sdf(args):
    """With --sdf: vx's file as sdfdump --json gives it, kept in args; an error message or None."""
    args.sdfdump = args.sdfdump or shutil.which("sdfdump") or "sdfdump"
    try:
        dump = subprocess.run([args.sdfdump, "--json", args.sdf], capture_output=True, text=True)
    except OSError as error:
        return f"{args.sdfdump}: {error.strerror}"
    if dump.returncode != 0:
        return dump.stderr.strip() or f"sdfdump fails on {args.sdf}"
    args.sdf_json = json.loads(dump.stdout)
    return None


def find_build(args):
    """With --build: the programs of the build tree; an error message or None."""
    args.build = os.path.abspath(args.build)
    for program in ("vx-listing", "vx", "sdfdump"):
        if not os.access(os.path.join(args.build, program), os.X_OK):
            return f"{args.build}/{program} is missing"
    return None


def report(results, args):
    """Prints the table and writes the JSON and details asked for; gives the exit status of --assert."""
    figures = family_figures(results)
    if not args.quiet:
        print_table(results, figures, sys.stdout)
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"families": figures, "headers": results}, out, indent=1)
    if args.details:
        write_details(results, args.details)
    missed = [f"{family}: {f['equal_percent']} % < {f['threshold']} %" for family, f in figures.items()
              if f["equal_percent"] < f["threshold"]]
    if args.assert_targets and missed:
        print("size-audit.py: target missed: " + "; ".join(missed), file=sys.stderr)
        return 1
    return 0


def main(argv):
    args, options = parse_arguments(argv)
    if shutil.which("clang") is None:
        print("size-audit.py: clang is not installed", file=sys.stderr)
        return 2
    problem = read_sdf(args) if args.sdf else find_build(args)
    if problem:
        print(f"size-audit.py: {problem}", file=sys.stderr)
        return 2
    scratch = None
    if args.build and not args.work:
        scratch = args.work = tempfile.mkdtemp(prefix="size-audit-")
    if args.work:
        args.work = os.path.abspath(args.work)
    jobs = read_jobs(args, options)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            results = list(pool.map(lambda job: one_job(job, args), jobs))
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    return report(results, args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
