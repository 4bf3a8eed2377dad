#!/usr/bin/env python3
"""Prints a realistic system header that makes vx write exactly N structure records.

usage: gen_header.py N SEED

The same N and SEED always give the same text. The header mixes what real
headers of the target platform hold: typedef'd structures and unions of 5 to
40 members, nested bodies, bit-fields, arrays with constant and sizeof
dimensions, pointer and function pointer typedefs, enums, prototypes, extern
declarations, inline functions and preprocessor lines between them.

Every form is chosen so that vx reads it without a message and lays it out as
a packed C compiler would: no comments at top level, no macro names in array
dimensions, bit-fields that fill their storage unit exactly, one declarator per
member line, no float (8 bytes in vx's layout model). The text is also valid C
behind bench/prelude.h, so clang can check it.

A structure record is one top-level body, one nested body or one copy made by
`typedef struct TAG NAME;`. The header ends with two #define lines giving the
records and the types (built-in ones included) that vx must end up with, so a
run can be checked against them. Types are kept near 1.1 per record, so that
N = 8000 brings both tables close to their 10000 slots without filling them.
"""
import random
import sys

BUILTIN_SIZES = {
    "void": 0, "VOID": 0, "char": 1, "CHAR": 1, "UCHAR": 1, "uchar_t": 1,
    "short": 2, "SHORT": 2, "USHORT": 2, "ushort_t": 2, "int": 4, "INT": 4,
    "UINT": 4, "long": 4, "LONG": 4, "ULONG": 4, "ulong_t": 4, "PVOID": 4,
    "unsigned": 4, "float": 8, "double": 8,
}
# Scalar types a member may use directly (void and float left out, see above).
MEMBER_BUILTINS = ["CHAR", "UCHAR", "SHORT", "USHORT", "INT", "UINT", "LONG",
                   "ULONG", "PVOID", "char", "short", "int", "long", "double",
                   "ULONG", "ULONG", "USHORT", "UCHAR"]
HUNGARIAN = {1: "b", 2: "us", 4: "ul", 8: "d"}
PREFIXES = {"CHAR": "ch", "UCHAR": "uch", "SHORT": "s", "USHORT": "us", "INT": "i",
            "UINT": "ui", "LONG": "l", "ULONG": "ul", "PVOID": "pv", "char": "c",
            "short": "s", "int": "n", "long": "l", "double": "d"}
AREAS = ["FILE", "DEV", "PROC", "THREAD", "MSG", "WIN", "PIPE", "QUEUE", "SEM",
         "MUX", "EVENT", "TIMER", "DISK", "VOL", "DRIVE", "PRN", "FONT", "BMP",
         "PTR", "MENU", "DLG", "CTL", "NET", "SOCK", "ADDR", "CFG", "SESS",
         "TASK", "MOD", "RES", "BUF", "KBD", "MOU", "VIO", "NLS", "EXC"]
THINGS = ["INFO", "STATUS", "HEADER", "ENTRY", "PARAM", "DATA", "STATE", "ATTR",
          "DESC", "RECORD", "BLOCK", "LIST", "TABLE", "CTRL", "STATS", "CAPS",
          "EXTENT", "NODE", "REQ", "REPLY", "LIMITS", "MAP"]
WORDS = ["Size", "Count", "Flags", "Offset", "Length", "Next", "Prev", "Handle",
         "Id", "Type", "Attr", "Mode", "Time", "Date", "Name", "Data", "Buffer",
         "Index", "State", "Level", "Priority", "Reserved", "Version", "Format",
         "Width", "Height", "Owner", "Parent", "Key", "Value", "Limit", "Base",
         "Code", "Class", "Status", "Options", "Timeout", "Serial", "Slot"]
VERBS = ["Query", "Set", "Open", "Close", "Create", "Delete", "Get", "Read",
         "Write", "Alloc", "Free", "Find", "Start", "Stop", "Enum", "Post"]
# Names behind the closing brace of nested bodies; vx enters them as types,
# so they are kept few and never equal to a type word of a member line.
NESTED_NAMES = ["u", "s", "hdr", "info", "flags", "data", "ext", "link", "pos",
                "ctl", "ids", "range", "rect", "stamp", "lock"]
BITFIELD_UNITS = [("USHORT", 16), ("ULONG", 32), ("UCHAR", 8)]
TYPES_PER_RECORD = 1.1


class Header:
    """The text being generated and vx's view of every name it defines."""

    def __init__(self, records, seed):
        self.rng = random.Random(seed)
        self.target = records
        self.records = 0
        self.lines = []
        self.type_names = set(BUILTIN_SIZES)
        self.scalars = {}    # scalar typedefs: name -> size
        self.pointers = []   # pointer, function pointer and structure pointer typedefs
        self.functions = []  # function pointer typedefs
        self.enums = []      # enum tags, used as `enum TAG name;`
        self.typedefs = {}   # structure typedefs and copy names: name -> size
        self.typedef_list = []   # the same names in the order of definition
        self.small_typedefs = []  # (name, size) of those that suit a sizeof dimension
        self.tags = []       # (keyword, tag) that pointer members can use
        self.embeddable = []  # (keyword, tag, size) that `struct TAG name;` can use
        self.serial = 0

    def emit(self, text=""):
        self.lines.append(text)

    def next_serial(self):
        self.serial += 1
        return self.serial

    def add_type(self, name):
        self.type_names.add(name)

    def add_typedef(self, name, size):
        """A structure typedef or copy name that members and sizeof can use."""
        self.typedefs[name] = size
        self.typedef_list.append(name)
        if 0 < size <= 64:
            self.small_typedefs.append((name, size))

    def types_left(self):
        """True while new type names stay within the budget of the records made so far."""
        added = len(self.type_names) - len(BUILTIN_SIZES)
        return added < TYPES_PER_RECORD * (self.records + 1)

    def chance(self, probability):
        return self.rng.random() < probability

    def pick(self, choices):
        return self.rng.choice(choices)

    # ---- names -------------------------------------------------------------

    def type_name(self):
        return f"{self.pick(AREAS)}{self.pick(THINGS)}{self.next_serial()}"

    def member_name(self, prefix, used):
        base = prefix + self.pick(WORDS)
        name, extra = base, 2
        while name in used:
            name = f"{base}{extra}"
            extra += 1
        used.add(name)
        return name

    # ---- top-level declarations between the structures ---------------------

    def interstitial(self):
        """One or two declarations that describe no layout, or add a type."""
        for _ in range(self.rng.choice([0, 1, 1, 1, 2, 2, 3])):
            roll = self.rng.random()
            if roll < 0.16:
                self.preprocessor()
            elif roll < 0.40:
                self.prototype()
            elif roll < 0.46:
                self.extern_declaration()
            elif roll < 0.50:
                self.inline_function()
            elif not self.types_left():
                self.prototype()
            elif roll < 0.64:
                self.scalar_typedef()
            elif roll < 0.78:
                self.pointer_typedef()
            elif roll < 0.88:
                self.function_pointer_typedef()
            else:
                self.enumeration()

    def preprocessor(self):
        name = self.type_name()
        form = self.rng.random()
        if form < 0.5:
            self.emit(f"#define {name}_MAX {self.rng.choice([8, 16, 32, 64, 256])}")
        elif form < 0.8:
            self.emit(f"#define INCL_{name}")
        else:
            self.emit(f"#if defined(INCL_{name}) || !defined(NO_{name})")
            self.emit(f"#define {name}_LEVEL {self.rng.randint(1, 9)}")
            self.emit("#endif")

    def parameter_type(self):
        pool = ["ULONG", "PVOID", "USHORT", "LONG"] + list(self.scalars) + self.pointers
        return self.pick(pool)

    def return_type(self):
        pool = ["ULONG", "ULONG", "PVOID", "USHORT", "LONG"] + list(self.scalars) + self.pointers
        return self.pick(pool)

    def parameters(self, count):
        used = set()
        kinds = [self.parameter_type() for _ in range(count)]
        return [f"{kind} {self.member_name(self.prefix(kind), used)}" for kind in kinds]

    def prefix(self, kind):
        """Hungarian prefix of a name of the given type."""
        if kind in PREFIXES:
            return PREFIXES[kind]
        if kind in self.functions:
            return "pfn"
        if kind.startswith("P"):
            return "p"
        return HUNGARIAN.get(self.scalars.get(kind, 4), "x")

    def function_name(self):
        return f"{self.pick(['Dos', 'Win', 'Gpi', 'Dev'])}{self.pick(VERBS)}" \
               f"{self.pick(AREAS).capitalize()}{self.next_serial()}"

    def prototype(self):
        name = self.function_name()
        form = self.rng.random()
        if form < 0.35:
            params = ", ".join(self.parameters(self.rng.randint(1, 4)))
            self.emit(f"{self.return_type()} APIENTRY {name}({params});")
        elif form < 0.55:
            params = ", ".join(self.parameters(self.rng.randint(1, 4)))
            self.emit(f"APIRET APIENTRY {name}({params});")
        elif form < 0.80:
            # Continued after trailing commas: one declaration over several lines.
            params = self.parameters(self.rng.randint(2, 5))
            head = f"{self.return_type()} APIENTRY {name}("
            self.emit(head + params[0] + ",")
            pad = " " * len(head)
            for param in params[1:-1]:
                self.emit(pad + param + ",")
            self.emit(pad + params[-1] + ");")
        else:
            # Parameter list opened on the next line.
            params = ", ".join(self.parameters(self.rng.randint(1, 3)))
            self.emit(f"{self.return_type()} APIENTRY {name}(")
            self.emit(f"   {params});")

    def extern_declaration(self):
        if self.typedefs and self.chance(0.5):
            kind = self.pick(self.typedef_list)
        else:
            kind = self.pick(["ULONG", "PVOID", "USHORT"])
        self.emit(f"extern {kind} {self.member_name('g', set())}{self.next_serial()};")

    def inline_function(self):
        name = self.function_name()
        self.emit(f"_Inline ULONG {name}(PVOID pv, ULONG ul)")
        self.emit("{")
        self.emit("   return pv ? ul + 1 : ul;")
        self.emit("}")

    def scalar_typedef(self):
        name = f"H{self.type_name()}"
        if self.chance(0.3):
            base, size = self.pick([("unsigned long", 4), ("unsigned short", 2),
                                    ("unsigned char", 1), ("unsigned int", 4)])
        else:
            base = self.pick(["ULONG", "USHORT", "LONG", "UCHAR", "SHORT"] + list(self.scalars))
            size = self.scalars.get(base, BUILTIN_SIZES.get(base))
        self.emit(f"typedef {base} {name};")
        self.scalars[name] = size
        self.add_type(name)

    def pointer_typedef(self):
        form = self.rng.random()
        if form < 0.5 and self.typedefs:
            base = self.pick(self.typedef_list)
            name = f"P{base}{self.next_serial()}"
            self.emit(f"typedef {base} *{name};")
        elif form < 0.7:
            name = f"PSZ{self.type_name()}"
            self.emit(f"typedef CHAR FAR *{name};")
        elif form < 0.8:
            name = f"PSZ16{self.type_name()}"
            self.emit(f"typedef CHAR * _Seg16 {name};")
        else:
            base = self.pick(["PVOID", "ULONG", "USHORT"] + list(self.scalars))
            name = f"P{self.type_name()}"
            stars = "*" if self.chance(0.8) else "* *"
            self.emit(f"typedef {base} {stars}{name};")
        self.pointers.append(name)
        self.add_type(name)

    def function_pointer_typedef(self):
        name = f"PFN{self.type_name()}"
        params = ", ".join(self.parameter_type() for _ in range(self.rng.randint(1, 3)))
        if self.chance(0.5):
            self.emit(f"typedef VOID (* _System {name})({params});")
        else:
            self.emit(f"typedef {self.return_type()} (APIENTRY *{name})({params});")
        self.functions.append(name)
        self.pointers.append(name)
        self.add_type(name)

    def enumeration(self):
        tag = self.type_name()
        prefix = tag[:3] + str(self.next_serial())
        names = [f"{prefix}_{word.upper()}" for word in
                 self.rng.sample(WORDS, self.rng.randint(2, 7))]
        if self.chance(0.4):
            self.emit(f"enum {tag} {{ {', '.join(names)} }};")
        else:
            self.emit(f"enum {tag} {{")
            for index, name in enumerate(names):
                value = f" = {index}" if self.chance(0.5) else ""
                comma = "," if index + 1 < len(names) else ""
                self.emit(f"   {name}{value}{comma}")
            self.emit("};")
        self.enums.append(tag)
        self.add_type(tag)

    # ---- member lines ------------------------------------------------------

    def dimension(self):
        """A constant array dimension and its value; sizeof only of small known types."""
        form = self.rng.random()
        small = self.small_typedefs
        if form < 0.45:
            value = self.rng.choice([2, 4, 8, 12, 16, 32, 64, 128, 260])
            return str(value), value
        if form < 0.55:
            value = self.rng.choice([16, 32, 256])
            return hex(value), value
        if form < 0.65:
            left, right = self.rng.randint(2, 8), self.rng.randint(2, 8)
            return f"{left} * {right}", left * right
        if form < 0.72:
            value = self.rng.randint(8, 40)
            return f"{value} + 1", value + 1
        if form < 0.85 or not small:
            name = self.pick(["USHORT", "ULONG", "PVOID", "CHAR"])
            factor = self.rng.choice([1, 2, 4])
            size = BUILTIN_SIZES[name]
            if factor == 1:
                return f"sizeof({name})", size
            return f"sizeof({name}) * {factor}", size * factor
        if form < 0.9:
            return "(sizeof(USHORT) + 1)", 3
        name, size = self.pick(small)
        return f"sizeof({name})", size

    def scalar_member(self, used):
        pool = MEMBER_BUILTINS + list(self.scalars)
        kind = self.pick(pool)
        size = self.scalars.get(kind, BUILTIN_SIZES.get(kind))
        prefix = self.prefix(kind)
        if self.chance(0.2) and size <= 4:
            text, count = self.dimension()
            return f"{kind} a{prefix}{self.pick(WORDS)}{self.next_serial()}[{text}];", size * count
        return f"{kind} {self.member_name(prefix, used)};", size

    def unsigned_member(self, used):
        word, size = self.pick([("char", 1), ("short", 2), ("long", 4), ("int", 4)])
        return f"unsigned {word} {self.member_name(HUNGARIAN[size], used)};", size

    def pointer_member(self, used):
        form = self.rng.random()
        if form < 0.25:
            return f"CHAR *{self.member_name('psz', used)};", 4
        if form < 0.35:
            return f"CHAR FAR *{self.member_name('pch', used)};", 4
        if form < 0.45:
            text, count = self.pick([("2", 2), ("4", 4), ("8", 8), ("2 * 2", 4)])
            return f"CHAR *{self.member_name('apsz', used)}[{text}];", 4 * count
        if form < 0.55:
            return f"PVOID *{self.member_name('ppv', used)};", 4
        if form < 0.65:
            params = ", ".join(self.parameter_type() for _ in range(self.rng.randint(1, 2)))
            return f"VOID (*{self.member_name('pfn', used)})({params});", 4
        if form < 0.72:
            return f"ULONG (APIENTRY *{self.member_name('pfn', used)})(PVOID);", 4
        if self.tags:
            keyword, tag = self.pick(self.tags)
            return f"{keyword} {tag} *{self.member_name('p', used)};", 4
        return f"USHORT *{self.member_name('pus', used)};", 4

    def typedef_member(self, used):
        form = self.rng.random()
        if form < 0.5 and self.pointers:
            kind = self.pick(self.pointers)
            return f"{kind} {self.member_name(self.prefix(kind), used)};", 4
        if self.typedefs:
            name = self.pick(self.typedef_list)
            size = self.typedefs[name]
            if size <= 1024 and self.chance(0.2):
                count = self.rng.choice([2, 3, 4])
                return f"{name} a{name.lower()[:6]}{self.next_serial()}[{count}];", size * count
            if size <= 4096:
                return f"{name} {name.lower()[:8]}{self.next_serial()};", size
        return self.scalar_member(used)

    def tag_member(self, used):
        if self.embeddable and self.chance(0.6):
            keyword, tag, size = self.pick(self.embeddable)
            if size <= 1024 and self.chance(0.25):
                count = self.rng.choice([2, 4])
                return f"{keyword} {tag} a{tag.lower()[1:7]}{self.next_serial()}[{count}];", size * count
            return f"{keyword} {tag} {tag.lower()[1:9]}{self.next_serial()};", size
        if self.enums:
            return f"enum {self.pick(self.enums)} {self.member_name('e', used)};", 4
        return self.scalar_member(used)

    def bitfield_group(self, indent, used):
        """Lines that fill one storage unit exactly; their count and the unit's size."""
        kind, bits = self.pick(BITFIELD_UNITS)
        parts = self.rng.randint(2, min(5, bits))
        cuts = sorted(self.rng.sample(range(1, bits), parts - 1))
        widths = [b - a for a, b in zip([0] + cuts, cuts + [bits])]
        for width in widths:
            self.emit(f"{indent}{kind} {self.member_name('f', used)} : {width};")
        return len(widths), bits // 8

    def member_line(self, indent, used):
        """Emits one ordinary member line; returns its size."""
        roll = self.rng.random()
        if roll < 0.38:
            text, size = self.scalar_member(used)
        elif roll < 0.45:
            text, size = self.unsigned_member(used)
        elif roll < 0.62:
            text, size = self.pointer_member(used)
        elif roll < 0.85:
            text, size = self.typedef_member(used)
        else:
            text, size = self.tag_member(used)
        if self.chance(0.08):
            text += f"   /* {self.pick(WORDS).lower()} {self.pick(WORDS).lower()} */"
        self.emit(indent + text)
        return size

    def body(self, indent, is_union, members, nested_budget, depth, owner):
        """Member lines of one body; returns (size, nested bodies used)."""
        used = set()
        sizes = []
        nested_used = 0
        while len(sizes) < members:
            roll = self.rng.random()
            if roll < 0.03:
                self.emit("")
                continue
            if roll < 0.05 and not is_union:
                self.emit(f"#ifndef NO_{owner}_EXT")
                sizes.append(self.member_line(indent, used))
                self.emit("#endif")
                continue
            if roll < 0.13 and depth < 2 and nested_used < nested_budget:
                size, inner = self.nested_body(indent, nested_budget - nested_used - 1, depth, owner, used)
                nested_used += 1 + inner
                sizes.append(size)
                continue
            if roll < 0.22 and not is_union and members - len(sizes) >= 2:
                count, size = self.bitfield_group(indent, used)
                # The group takes one unit, at the offset of its first line.
                sizes.extend([size] + [0] * (count - 1))
                continue
            sizes.append(self.member_line(indent, used))
        if is_union:
            return max([1] + sizes), nested_used
        return sum(sizes), nested_used

    def nested_body(self, indent, budget, depth, owner, outer_used):
        """A struct or union body inside another; returns (size, nested bodies inside it)."""
        keyword = "union" if self.chance(0.5) else "struct"
        is_union = keyword == "union"
        inner = indent + self.pick(["   ", "    "])
        form = self.rng.random()
        tag = f"_{owner}_{'U' if is_union else 'S'}{self.next_serial()}"
        if form < 0.5:
            self.emit(f"{indent}{keyword} {{")
        elif form < 0.8:
            self.emit(f"{indent}{keyword} {tag} {{")
        else:
            self.emit(f"{indent}{keyword} {tag}")
            self.emit(f"{indent}{{")
        members = self.rng.randint(2, 6) if is_union else self.rng.randint(3, 10)
        size, used = self.body(inner, is_union, members, budget, depth + 1, owner)
        name = self.pick([name for name in NESTED_NAMES if name not in outer_used])
        outer_used.add(name)
        self.emit(f"{indent}}} {name};")
        self.add_type(name)
        return size, used

    # ---- structure definitions ---------------------------------------------

    def definition(self):
        """One top-level structure or union, perhaps with a copy typedef after it."""
        remaining = self.target - self.records
        keyword = "union" if self.chance(0.15) else "struct"
        is_union = keyword == "union"
        base = self.type_name()
        tag = f"_{base}"
        indent = self.pick(["   ", "    ", "\t", "  "])
        members = self.rng.randint(5, 12) if is_union else self.rng.randint(5, 40)
        nested_budget = min(remaining - 1, self.rng.choice([0, 0, 0, 1, 1, 2]))
        form = self.rng.random()
        pointer = None
        if form >= 0.12 and self.chance(0.12) and self.types_left():
            # A pointer to the structure declared before it, and used in its body.
            pointer = f"P{base}"
            self.emit(f"typedef {keyword} {tag} *{pointer};")
            self.add_type(pointer)
            self.pointers.append(pointer)
        if form < 0.12:
            self.emit(f"{keyword} {tag} {{")
            names = []
        elif form < 0.22:
            self.emit(f"typedef {keyword} {{")
            tag = None
            names = [base]
        else:
            if self.chance(0.15):
                self.emit(f"typedef {keyword} {tag}")
                self.emit("{")
            elif self.chance(0.1):
                self.emit(f"typedef {keyword} {tag}{{")
            else:
                self.emit(f"typedef {keyword} {tag} {{")
            names = [base]
            if pointer is None and self.types_left():
                pointer = f"P{base}"
                names.append("*" + pointer)
        # Inside its own body the tag is known, but only for pointers to it.
        if tag:
            self.tags.append((keyword, tag))
        size, nested = self.body(indent, is_union, members, nested_budget, 0, base)
        if tag and 0 < size <= 4096:
            self.embeddable.append((keyword, tag, size))
        self.emit("} " + ", ".join(names) + ";" if names else "};")
        for name in names:
            self.add_type(name.lstrip("*"))
        if names:
            self.add_typedef(base, size)
            if len(names) > 1:
                self.pointers.append(pointer)
        self.records += 1 + nested
        if tag and self.records < self.target and (not names or self.chance(0.05)):
            self.copy_typedef(keyword, tag, base, size)

    def copy_typedef(self, keyword, tag, base, size):
        """typedef struct TAG NAME[, *PNAME]; makes a copy record named NAME."""
        name = base if base not in self.typedefs else f"{base}X"
        if self.types_left() and self.chance(0.6):
            self.emit(f"typedef {keyword} {tag} {name}, *P{name};")
            self.add_type(f"P{name}")
            self.pointers.append(f"P{name}")
        else:
            self.emit(f"typedef {keyword} {tag} {name};")
        self.add_typedef(name, size)
        self.records += 1

    def generate(self):
        self.emit("#pragma pack(1)")
        self.emit("typedef ULONG APIRET;")
        self.add_type("APIRET")
        self.emit("")
        while self.records < self.target:
            self.interstitial()
            self.definition()
            self.emit("")
        self.emit("#pragma pack()")
        types = len(self.type_names)
        guard = ["#ifndef BENCH_HEADER_H", "#define BENCH_HEADER_H",
                 f"#define BENCH_RECORDS {self.records}",
                 f"#define BENCH_TYPES {types}", ""]
        return "\n".join(guard + self.lines + ["#endif", ""])


def main(argv):
    if len(argv) != 3 or not argv[1].isdigit() or int(argv[1]) < 1:
        sys.stderr.write("usage: gen_header.py N SEED   (N structure records, N >= 1)\n")
        return 2
    sys.stdout.write(Header(int(argv[1]), argv[2]).generate())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
