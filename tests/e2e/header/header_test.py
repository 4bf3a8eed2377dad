#!/usr/bin/env python3
"""End-to-end tests of vx-header on the fixtures beside this script.

Each run copies the fixtures into a fresh temporary directory and runs there:
  clean/    a header that includes one header of its own and one from the
            include path: the definition file is vx's on the listing, byte for
            byte (also from standard input), the dependency file names every
            header, --structs writes the named ones and refuses a missing one;
  errors/   a header with a dimension no header defines, and an included one
            with another and a member without its ';': the diagnostics name
            the places of expected.places, and the run leaves OUT as it was;
  wrong/    a layout vx gets wrong under --16: the check fails the run;
  aligned/  a record the check cannot vouch for: a warning, an error under --werror;
  front/    what a new user meets: every cause of a failed listing said, the
            reason last beside the summary, the hint of a missing include;
            --structs by typedef names, with the nearest names of an unknown
            one, HEADER after it, and no warnings of records not asked for;
            --raw: vx on a header written for it, with --werror;
            and the manners of compilers: colours on a terminal
            (--color, NO_COLOR), a caret under a column, plurals, --json;
  system/   the records of system headers: only those the header's own need,
            unless --all-records, or HEADER is a system header itself;
a run ended by a signal clears its scratch directory, and a run parses the
header once (libclang's parses counted through VX_TRACE_PARSES).
Every diagnostic line must parse as compilers write them.

usage: header_test.py VX_HEADER VX VX_LISTING SDFDUMP
"""

import json
import os
import pty
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
DIAGNOSTIC = re.compile(r"^(.*):(\d+): (warning|error): (.*)$")
# The place of a diagnostic, with the column a compiler may add after the line.
PLACE = re.compile(r"^(.+?):(\d+)(?::\d+)?: (warning|error): ")
CARET = re.compile(r"^[ \t]*\^$")
SUMMARY = re.compile(r"^vx-header: .+: (1 structure|\d+ structures) \((abi|packed) layout\), (1 warning|\d+ warnings), "
                     r"(1 error|\d+ errors)(; check: \d+ structure records: .*)?$")

# The cases below were written for vx's own layout, which they compare and
# check; test_layouts runs the target's.
PACKED = ["--layout", "packed"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


# Runs a command in directory; gives (status, stdout, stderr).
def run(command, directory, stdin=None, env=None):
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as source:
        result = subprocess.run(command, cwd=directory, stdin=source, capture_output=True, env=env, timeout=60)
    return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


# Checks that every line of vx-header's standard error is a diagnostic, the
# summary or a statement of the run's own; gives the diagnostics' places.
def diagnostic_places(name, stderr):
    places = set()
    lines = stderr.splitlines()
    for at, line in enumerate(lines):
        # The source line and the caret under a diagnostic at a column.
        if CARET.match(line) or (at + 1 < len(lines) and CARET.match(lines[at + 1])):
            continue
        if line.startswith("vx-header: "):
            if not (SUMMARY.match(line) or line.startswith("vx-header: error: ") or line.startswith("vx-header: hint: ")):
                fail("%s: a line of the run that is neither summary nor error: %r" % (name, line))
            continue
        if not DIAGNOSTIC.match(line):
            fail("%s: a line that does not parse as a diagnostic: %r" % (name, line))
            continue
        file, number = PLACE.match(line).group(1, 2)
        places.add("%s:%s" % (file, number))
    return places


# The definition file vx writes from vx-listing's listing of the header.
def reference_file(tools, work, listing_args, vx_args):
    status, _, stderr = run([tools["listing"]] + listing_args + ["-o", "reference.lst"], work)
    if status != 0:
        fail("vx-listing %s: status %d: %s" % (listing_args, status, stderr))
        return b""
    run([tools["vx"], "/f:reference.lst"] + vx_args, work)
    with open(os.path.join(work, "reference.sdf"), "rb") as stream:
        return stream.read()


def read_bytes(path):
    with open(path, "rb") as stream:
        return stream.read()


# The target and the prerequisites of the first rule of a make file, escapes
# undone, as real paths.
def rule_files(rule, directory):
    first = rule.replace("\\\n", " ").split("\n")[0]
    target, _, rest = first.partition(": ")
    files = [re.sub(r"\\(.)", r"\1", item) for item in re.findall(r"(?:\\.|[^\s\\])+", rest)]
    return target, {os.path.realpath(os.path.join(directory, file)) for file in files}


def test_clean(tools, work):
    directory = os.path.join(work, "clean")
    os.mkdir(os.path.join(directory, "out"))
    command = [tools["header"], *PACKED, "-I", "inc", "layout.h", "-o", "out/layout.sdf", "--check",
               "-MD", "-MF", "out/layout.sdf.d"]
    status, stdout, stderr = run(command, directory)
    if status != 0:
        fail("clean: status %d: %s" % (status, stderr))
    if stdout:
        fail("clean: standard output is not empty: %r" % stdout)
    if diagnostic_places("clean", stderr):
        fail("clean: diagnostics on a clean header: %s" % stderr)
    if not any(SUMMARY.match(line) and "3 equal" in line for line in stderr.splitlines()):
        fail("clean: no summary with the check's counts: %s" % stderr)
    reference = reference_file(tools, directory, [*PACKED, "-I", "inc", "layout.h"], [])
    if read_bytes(os.path.join(directory, "out/layout.sdf")) != reference:
        fail("clean: the definition file is not vx's on the listing")
    with open(os.path.join(directory, "out/layout.sdf.d")) as stream:
        target, files = rule_files(stream.read(), directory)
    wanted = {os.path.realpath(os.path.join(directory, name)) for name in ("layout.h", "geometry.h", "inc/units.h")}
    if target != "out/layout.sdf" or not wanted <= files:
        fail("clean: the dependency file names %s for %s, not every one of %s" % (sorted(files), target, sorted(wanted)))

    # The header from standard input: the same file; its quoted include found here.
    status, _, stderr = run([tools["header"], *PACKED, "-I", "inc", "-", "-o", "stdin.sdf"], directory,
                            stdin=os.path.join(directory, "layout.h"))
    if status != 0 or read_bytes(os.path.join(directory, "stdin.sdf")) != reference:
        fail("clean from standard input: status %d, or another file: %s" % (status, stderr))

    # --structs: the named structures only, and a missing one fails the run naming it.
    status, _, stderr = run([tools["header"], *PACKED, "-I", "inc", "layout.h", "-o", "selected.sdf",
                             "--structs", "_SHAPE", "_POINT"], directory)
    selected = reference_file(tools, directory, [*PACKED, "-I", "inc", "layout.h"], ["/s:_SHAPE", "/s:_POINT"])
    if status != 0 or read_bytes(os.path.join(directory, "selected.sdf")) != selected:
        fail("clean --structs _SHAPE _POINT: status %d, or not vx's selection: %s" % (status, stderr))
    before = read_bytes(os.path.join(directory, "selected.sdf"))
    status, _, stderr = run([tools["header"], *PACKED, "-I", "inc", "layout.h", "-o", "selected.sdf",
                             "--structs", "_SHAPE", "_MISSING"], directory)
    diagnostic_places("clean --structs _MISSING", stderr)
    named = [line for line in stderr.splitlines() if line.startswith("vx-header: error: --structs _MISSING: layout.h ")]
    if status != 1 or not named:
        fail("clean --structs _MISSING: status %d, or no error naming it: %s" % (status, stderr))
    if read_bytes(os.path.join(directory, "selected.sdf")) != before or "left as it was" not in stderr:
        fail("clean --structs _MISSING: the previous file was not kept, or the run did not say so: %s" % stderr)
    return reference


# The layout each mode writes: the target's by default (the listing's own
# default), vx's packed one with --layout packed, and the summary names it.
def test_layouts(tools, work):
    directory = os.path.join(work, "clean")
    for layout, options in (("abi", []), ("abi", ["--layout=abi"]), ("packed", PACKED)):
        status, _, stderr = run([tools["header"], *options, "-I", "inc", "layout.h", "-o", "mode.sdf"], directory)
        reference = reference_file(tools, directory, ["--layout", layout, "-I", "inc", "layout.h"], [])
        if status != 0 or read_bytes(os.path.join(directory, "mode.sdf")) != reference:
            fail("layout %s %s: status %d, or not vx's file on that listing: %s" % (layout, options, status, stderr))
        if not any(SUMMARY.match(line) and "(%s layout)" % layout in line for line in stderr.splitlines()):
            fail("layout %s %s: the summary does not name the layout: %s" % (layout, options, stderr))
    if reference_file(tools, directory, PACKED + ["-I", "inc", "layout.h"], []) == \
            reference_file(tools, directory, ["-I", "inc", "layout.h"], []):
        fail("layouts: layout.h gives the same file in both layouts; the fixture no longer tells them apart")


def test_errors(tools, work, previous):
    directory = os.path.join(work, "errors")
    with open(os.path.join(directory, "expected.places")) as stream:
        expected = set(stream.read().split())
    with open(os.path.join(directory, "device.sdf"), "wb") as stream:
        stream.write(previous)
    status, _, stderr = run([tools["header"], *PACKED, "device.h", "-o", "device.sdf"], directory)
    places = diagnostic_places("errors", stderr)
    if status != 1:
        fail("errors: status %d, not 1: %s" % (status, stderr))
    if not expected <= places:
        fail("errors: diagnostics at %s, not at every one of %s:\n%s" % (sorted(places), sorted(expected), stderr))
    strangers = {place for place in places if place.split(":")[0] not in ("device.h", "regs.h")}
    if strangers:
        fail("errors: diagnostics name files that are not the headers: %s" % sorted(strangers))
    if read_bytes(os.path.join(directory, "device.sdf")) != previous:
        fail("errors: the previous definition file was changed by a failed run")
    if "device.sdf left as it was" not in stderr:
        fail("errors: the failed run does not say that it kept the previous file: %s" % stderr)

    # From standard input the main header is named <stdin>; -q keeps the errors only.
    status, _, stderr = run([tools["header"], *PACKED, "-q", "-", "-o", "stdin.sdf"], directory,
                            stdin=os.path.join(directory, "device.h"))
    places = diagnostic_places("errors from standard input", stderr)
    if status != 1 or not places or any(": warning: " in line or SUMMARY.match(line) for line in stderr.splitlines()):
        fail("errors -q from standard input: status %d, or warnings or the summary kept: %s" % (status, stderr))
    wanted = {place.replace("device.h", "<stdin>") for place in expected}
    status, _, stderr = run([tools["header"], *PACKED, "-", "-o", "stdin.sdf"], directory,
                            stdin=os.path.join(directory, "device.h"))
    if not wanted <= diagnostic_places("errors from standard input", stderr):
        fail("errors from standard input: diagnostics not at %s:\n%s" % (sorted(wanted), stderr))
    if os.path.exists(os.path.join(directory, "stdin.sdf")):
        fail("errors from standard input: a failed run wrote its definition file")


# Failed listings: (name, arguments, lines wanted in standard error, in the
# order given; the summary and the reason must be its last two lines).
CAUSE_CASES = [
    ("a target clang does not know", ["--target", "nonsense", "point.h", "-o", "point.sdf"],
     [r"^vx-header: point.sdf: 0 structures \(abi layout\), 0 warnings, 1 error$",
      r"^vx-header: error: vx-listing: point.h: clang could not parse it for the target nonsense .*; point.sdf not written$"]),
    ("more errors than the listing shows", ["many.h", "-o", "many.sdf"],
     [r"^many.h:21:\d+: error: unknown type name 'missing_20'$",
      r"^vx-header: hint: the header uses 25 type names that nothing before it defines",
      r"^vx-header: many.sdf: 0 structures \(abi layout\), \d+ warnings, 25 errors$",
      r"^vx-header: error: vx-listing: many.h: clang reports 25 errors: .*; many.sdf not written$"]),
    ("an include not found", ["absent.h", "-o", "absent.sdf"],
     [r"^absent.h:1: warning: 'absent/defs.h' not found, include skipped$",
      r"^vx-header: hint: .*1 include was not found \(absent/defs.h\): give the directory that holds it with -I DIR$",
      r"^vx-header: absent.sdf: 0 structures \(abi layout\), 2 warnings, 1 error$",
      r"^vx-header: error: vx-listing: absent.h: clang reports 1 error: .*; absent.sdf not written$"]),
]


def test_causes(tools, work):
    directory = os.path.join(work, "front")
    for name, args, wanted in CAUSE_CASES:
        status, _, stderr = run([tools["header"]] + args, directory)
        lines = stderr.splitlines()
        diagnostic_places(name, stderr)
        at = 0
        for pattern in wanted:
            while at < len(lines) and not re.search(pattern, lines[at]):
                at += 1
            if at == len(lines):
                fail("%s: no line %r (in this order) in:\n%s" % (name, pattern, stderr))
                break
        if status != 1 or len(lines) < 2 or not SUMMARY.match(lines[-2]) or not lines[-1].startswith("vx-header: error: "):
            fail("%s: status %d, or not the summary and the reason last:\n%s" % (name, status, stderr))
        if "-- -include" in stderr and "include was not found" in stderr:
            fail("%s: the hint of a missing include says -- -include:\n%s" % (name, stderr))


# --structs by the names users know: (arguments after vx-header, status, vx's
# selections the file must equal (None: no file), patterns of standard error
# wanted, patterns it must not have).
NAME_CASES = [
    (["--structs", "WSADATA", "names.h", "-o", "n.sdf"], 0, ["/s:_WSA"], [], [r"ldValue", r":0: "]),
    (["names.h", "--structs", "WSADATA,POINT3", "-o", "n.sdf"], 0, ["/s:_WSA", "/s:POINT3"], [], [r"ldValue"]),
    (["names.h", "--structs", "_MEASURE", "-o", "n.sdf"], 0, ["/s:_MEASURE"],
     [r"^names.h:12: warning: the member ldValue is written as char ldValue\[12\]: vx has no type for long double$"], []),
    (["names.h", "--structs", "WSADATAX", "-o", "n.sdf"], 1, None,
     [r"^vx-header: error: --structs WSADATAX: names.h has no structure .*; did you mean WSADATA\?$",
      r"^vx-header: error: 1 name of --structs not found; n.sdf "], [r":0: "]),
    (["names.h", "--structs", "point3", "_wsa", "-o", "n.sdf"], 1, None,
     [r"--structs point3: .*did you mean POINT3\?$", r"--structs _wsa: .*did you mean _WSA\?$"], []),
    (["names.h", "-o", "n.sdf"], 0, [], [r"^names.h:12: warning: the member ldValue is written as"], []),
]


def test_names(tools, work):
    directory = os.path.join(work, "front")
    for args, wanted_status, selections, wanted, unwanted in NAME_CASES:
        name = " ".join(args)
        output = os.path.join(directory, "n.sdf")
        if os.path.exists(output):
            os.remove(output)
        status, _, stderr = run([tools["header"]] + args, directory)
        diagnostic_places(name, stderr)
        if status != wanted_status:
            fail("%s: status %d, not %d:\n%s" % (name, status, wanted_status, stderr))
        for pattern in wanted:
            if not any(re.search(pattern, line) for line in stderr.splitlines()):
                fail("%s: no line %r in:\n%s" % (name, pattern, stderr))
        for pattern in unwanted:
            if re.search(pattern, stderr):
                fail("%s: %r in:\n%s" % (name, pattern, stderr))
        if selections is not None and status == 0:
            if read_bytes(output) != reference_file(tools, directory, ["names.h"], selections):
                fail("%s: the file is not vx's with %s" % (name, selections))
        elif os.path.exists(output):
            fail("%s: a failed run wrote the file" % name)


# --raw: vx on the header as it is, its messages at the header's lines:
# (arguments, status, a line wanted in standard error).
RAW_CASES = [
    (["--raw", "raw.h", "-o", "r.sdf"], 0, r"^raw.h:4: warning: Unknown member: DWORD dwSecond$"),
    (["--raw", "raw.h", "-o", "r.sdf", "--werror"], 1, r"^raw.h:4: error: Unknown member: DWORD dwSecond$"),
    (["--raw", "stop.h", "-o", "r.sdf"], 1, r"^vx-header: error: vx failed on stop.h: 1 Missing ;: .* at stop.h:2 "),
    (["--raw", "-I", "inc", "raw.h", "-o", "r.sdf"], 2, r"--raw takes no options of the listing"),
]


def test_raw(tools, work):
    directory = os.path.join(work, "front")
    for args, wanted_status, wanted in RAW_CASES:
        name = " ".join(args)
        if os.path.exists(os.path.join(directory, "r.sdf")):
            os.remove(os.path.join(directory, "r.sdf"))
        status, _, stderr = run([tools["header"]] + args, directory)
        if status != wanted_status or not any(re.search(wanted, line) for line in stderr.splitlines()):
            fail("%s: status %d (not %d), or no line %r:\n%s" % (name, status, wanted_status, wanted, stderr))
        if status == 0:
            shutil.copy(os.path.join(directory, args[1]), os.path.join(directory, "copy.h"))
            run([tools["vx"], "/f:copy.h"], directory)
            if read_bytes(os.path.join(directory, "r.sdf")) != read_bytes(os.path.join(directory, "copy.sdf")):
                fail("%s: the file is not vx's own on the header" % name)


ESC = "\x1b["
# Colours as clang gives them: (arguments, environment, standard error a
# terminal, whether the lines are coloured).
COLOUR_CASES = [
    (["--color=always"], {}, False, True),
    (["--color"], {}, False, True),
    (["--color=never"], {}, True, False),
    ([], {}, False, False),
    ([], {}, True, True),
    ([], {"NO_COLOR": "1"}, True, False),
    (["--color=auto"], {"TERM": "dumb"}, True, False),
    (["--color=always"], {"NO_COLOR": "1"}, False, True),
]


# Runs vx-header with standard error on a terminal; gives (status, standard error).
def run_on_terminal(command, directory, environment):
    main, side = pty.openpty()
    process = subprocess.Popen(command, cwd=directory, env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=side)
    os.close(side)
    chunks = []
    while True:
        try:
            chunk = os.read(main, 65536)
        except OSError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(main)
    return process.wait(), b"".join(chunks).decode(errors="replace").replace("\r\n", "\n")


def test_manners(tools, work):
    directory = os.path.join(work, "front")
    base = [tools["header"], "absent.h", "-o", "m.sdf"]
    for args, extra, terminal, coloured in COLOUR_CASES:
        environment = {key: value for key, value in os.environ.items() if key != "NO_COLOR"}
        environment["TERM"] = "xterm"
        environment.update(extra)
        if terminal:
            _, stderr = run_on_terminal(base + args, directory, environment)
        else:
            stderr = subprocess.run(base + args, cwd=directory, env=environment, stdin=subprocess.DEVNULL,
                                    capture_output=True).stderr.decode(errors="replace")
        name = "colour %s %s%s" % (args, extra, " on a terminal" if terminal else "")
        if (ESC in stderr) != coloured:
            fail("%s: coloured %s, not %s:\n%r" % (name, ESC in stderr, coloured, stderr))
        if coloured and (ESC + "1mabsent.h:4:5: " + ESC + "0m" + ESC + "0;1;31merror: " + ESC + "0m" + ESC +
                         "1munknown type name 'HANDLE_ID'" + ESC + "0m") not in stderr:
            fail("%s: the error is not coloured as clang colours it:\n%r" % (name, stderr))
    # vx-listing colours its own the same way.
    for when, coloured in (("always", True), ("never", False)):
        _, _, stderr = run([tools["listing"], "--color=" + when, "absent.h"], directory)
        if (ESC + "0;1;31merror: " in stderr) != coloured or (ESC in stderr) != coloured:
            fail("vx-listing --color=%s: coloured %s, not %s:\n%r" % (when, ESC in stderr, coloured, stderr))
    # The source line and a caret under the column; none with -fno-caret-diagnostics.
    _, _, stderr = run(base, directory)
    snippet = "absent.h:4:5: error: unknown type name 'HANDLE_ID'\n    HANDLE_ID hId;\n    ^\n"
    if snippet not in stderr:
        fail("caret: no source line with a caret under column 5:\n%s" % stderr)
    _, _, stderr = run(base + ["-fno-caret-diagnostics"], directory)
    if "    ^" in stderr:
        fail("-fno-caret-diagnostics: a caret is shown:\n%s" % stderr)
    # Plurals: one of each, and none.
    _, _, stderr = run([tools["header"], "names.h", "--structs", "_MEASURE", "-o", "m.sdf"], directory)
    if "vx-header: m.sdf: 1 structure (abi layout), 1 warning, 0 errors" not in stderr:
        fail("plurals: no summary '1 structure (abi layout), 1 warning, 0 errors':\n%s" % stderr)
    # --json: one object on standard output, nothing on standard error.
    status, stdout, stderr = run(base + ["--json"], directory)
    try:
        report = json.loads(stdout)
    except ValueError:
        report = None
        fail("--json: standard output is no JSON: %r" % stdout)
    if report is not None:
        wanted = {"file": "absent.h", "line": 4, "column": 5, "severity": "error", "text": "unknown type name 'HANDLE_ID'"}
        summary = report.get("summary", {})
        if wanted not in report.get("diagnostics", []) or not report.get("hints"):
            fail("--json: no diagnostic %s, or no hint: %s" % (wanted, stdout))
        if (summary.get("errors"), summary.get("warnings"), summary.get("written")) != (1, 2, False) or \
                "clang reports 1 error" not in summary.get("reason", ""):
            fail("--json: the summary is not 1 error, 2 warnings, not written, with the reason: %s" % summary)
    if status != 1 or stderr:
        fail("--json: status %d, or standard error not empty: %r" % (status, stderr))
    status, stdout, _ = run([tools["header"], "point.h", "-o", "m.sdf", "--json", "--check"], directory)
    summary = json.loads(stdout)["summary"] if status == 0 else {}
    if summary.get("written") is not True or summary.get("structures") != 1 or "1 equal" not in summary.get("check", ""):
        fail("--json on a clean header: status %d: %s" % (status, stdout))


# The records of system headers: (arguments before "-- -isystem sysdir", the
# structures of the file). A system header's records are written when the
# header's own need them, with --all-records, or when HEADER is one itself;
# the check finds none missing.
SYSTEM_CASES = [
    (["alone.h"], ["_ALONE"]),
    (["uses.h"], ["_BASE_ID", "_USES"]),
    (["--all-records", "alone.h"], ["_ALONE", "_BASE_ID", "_BASE_OTHER"]),
    (["sysdir/top.h"], ["_BASE_ID", "_BASE_OTHER", "_TOP"]),
]


def test_system(tools, work):
    directory = os.path.join(work, "system")
    for args, wanted in SYSTEM_CASES:
        name = " ".join(args)
        command = [tools["header"]] + args + ["-o", "s.sdf", "--check", "--", "-isystem", "sysdir"]
        status, _, stderr = run(command, directory)
        diagnostic_places(name, stderr)
        _, dump, _ = run([tools["sdfdump"], "s.sdf"], directory)
        structures = sorted(re.findall(r'^struct "([^"]+)"', dump, re.M))
        if status != 0 or structures != wanted:
            fail("system %s: status %d, structures %s, not %s:\n%s" % (name, status, structures, wanted, stderr))
        if not re.search(r"; 0 missing(; abi layout of .*)?$", stderr.splitlines()[-1] if stderr else ""):
            fail("system %s: the check finds records missing:\n%s" % (name, stderr))


def test_wrong(tools, work):
    directory = os.path.join(work, "wrong")
    status, _, stderr = run([tools["header"], *PACKED, "names.h", "-o", "names.sdf", "--16"], directory)
    if status != 0:
        fail("wrong without --check: status %d: %s" % (status, stderr))
    before = read_bytes(os.path.join(directory, "names.sdf"))
    status, _, stderr = run([tools["header"], *PACKED, "names.h", "-o", "names.sdf", "--16", "--check"], directory)
    diagnostic_places("wrong --check", stderr)
    differs = [line for line in stderr.splitlines() if line.startswith("names.h:4: error: ") and "differs" in line]
    if status != 1 or not differs:
        fail("wrong --check: status %d, or no error at names.h:4 that it differs: %s" % (status, stderr))
    if read_bytes(os.path.join(directory, "names.sdf")) != before:
        fail("wrong --check: a failed check replaced the definition file")


def test_aligned(tools, work):
    directory = os.path.join(work, "aligned")
    status, _, stderr = run([tools["header"], *PACKED, "aligned.h", "-o", "aligned.sdf", "--check"], directory)
    warnings = [line for line in stderr.splitlines() if DIAGNOSTIC.match(line) and ": warning: " in line]
    diagnostic_places("aligned", stderr)
    if status != 0 or not warnings:
        fail("aligned --check: status %d, or no warning: %s" % (status, stderr))
    status, _, stderr = run([tools["header"], *PACKED, "aligned.h", "-o", "werror.sdf", "--check", "--werror"], directory)
    diagnostic_places("aligned --werror", stderr)
    if status != 1 or ": warning: " in stderr or "--werror" not in stderr:
        fail("aligned --check --werror: status %d, or a warning left or no reason: %s" % (status, stderr))
    if os.path.exists(os.path.join(directory, "werror.sdf")):
        fail("aligned --werror: a failed run wrote its definition file")


# A signal that ends the run while vx runs (a stand-in that waits): the
# stand-in gets the signal too, the scratch directory goes, OUT stays as it
# was, and the status tells of the signal.
def test_signal(tools, work):
    directory = os.path.join(work, "signal")
    os.makedirs(os.path.join(directory, "tmp"))
    for name in ("vx-listing", "listing.clang-format"):
        source = os.path.join(os.path.dirname(tools["listing"]), name)
        if os.path.exists(source):
            shutil.copy(source, directory)
    shutil.copy(tools["header"], directory)
    with open(os.path.join(directory, "vx"), "w") as stream:
        stream.write("#!/bin/sh\ntouch '%s'\nexec sleep 30\n" % os.path.join(directory, "started"))
    os.chmod(os.path.join(directory, "vx"), 0o755)
    shutil.copy(os.path.join(work, "clean", "geometry.h"), directory)
    with open(os.path.join(directory, "geometry.sdf"), "wb") as stream:
        stream.write(b"previous")
    environment = dict(os.environ, TMPDIR=os.path.join(directory, "tmp"))
    process = subprocess.Popen([os.path.join(directory, "vx-header"), "geometry.h", "-o", "geometry.sdf"],
                               cwd=directory, env=environment, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    scratch = os.path.join(directory, "tmp")
    started = False
    for _ in range(200):
        started = os.path.exists(os.path.join(directory, "started"))
        if started or process.poll() is not None:
            break
        time.sleep(0.05)
    process.send_signal(signal.SIGTERM)
    status = process.wait(timeout=20)
    if not started:
        fail("signal: vx never started")
    if status != -signal.SIGTERM:
        fail("signal: status %d, not the end by SIGTERM" % status)
    if os.listdir(scratch):
        fail("signal: the scratch directory was left: %s" % os.listdir(scratch))
    if read_bytes(os.path.join(directory, "geometry.sdf")) != b"previous":
        fail("signal: OUT was changed")


# Wrong arguments and unreadable input: status 2 and what is wrong, on standard error.
ARGUMENT_CASES = [
    (["layout.h"], "no output given"),
    (["-o", "x.sdf"], "no HEADER given"),
    (["layout.h", "-o", "x.sdf", "--bogus"], "unknown option --bogus"),
    (["layout.h", "other.h", "-o", "x.sdf"], "one HEADER only"),
    (["layout.h", "-o", "x.sdf", "--structs"], "--structs needs at least one structure name"),
    (["layout.h", "-o", "x.sdf", "-MD"], "-MD needs the dependency file"),
    (["layout.h", "-o"], "option -o needs a value"),
    (["missing.h", "-o", "x.sdf"], "cannot read missing.h: No such file or directory"),
    (["inc", "-o", "x.sdf"], "cannot read inc: Is a directory"),
    (["layout.h", "-o", "nowhere/x.sdf"], "cannot write nowhere/x.sdf"),
    (["layout.h", "-o", "x.sdf", "--layout", "natural"], "unknown layout 'natural': --layout abi|packed"),
    (["layout.h", "-o", "x.sdf", "--layout"], "option --layout needs a value"),
    (["-I", "inc", "layout.h", "-o", "x.sdf", "--target", "x86_64-linux-gnu"],
     "the target x86_64-unknown-linux-gnu has pointers of 8 bytes: vx lays out 32-bit targets only"),
    (["-I", "inc", "layout.h", "-o", "x.sdf", "--model-rules"], "--model-rules keeps vx's own sizes"),
    # One file for two: the header, OUT and the dependency file are refused naming both.
    (["layout.h", "-o", "layout.h"], "OUT layout.h is the header layout.h"),
    (["layout.h", "-o", "./layout.h"], "OUT ./layout.h is the header layout.h"),
    (["layout.h", "-o", "x.sdf", "-MD", "-MF", "layout.h"], "-MF layout.h is the header layout.h"),
    (["layout.h", "-o", "x.sdf", "-MD", "-MF", "x.sdf"], "-MF x.sdf is OUT x.sdf"),
    (["layout.h", "-o", "x.sdf", "-o", "y.sdf"], "option -o is given twice"),
    (["layout.h", "-o", "x.sdf", "-MD", "-MF", "a.d", "-MF", "b.d"], "option -MF is given twice"),
    # A file that is not a regular one is never replaced.
    (["layout.h", "-o", "/dev/null"], "cannot write /dev/null: it is not a regular file"),
    (["layout.h", "-o", "fifo.sdf"], "cannot write fifo.sdf: it is not a regular file"),
    (["layout.h", "-o", "x.sdf", "-MD", "-MF", "/dev/null"], "cannot write /dev/null: it is not a regular file"),
    (["layout.h", "-o", "x\n.sdf", "-MD", "-MF", "x.d"], "-MD cannot name x\n.sdf in a make rule: it holds a line end"),
]


def test_arguments(tools, work):
    directory = os.path.join(work, "clean")
    os.mkfifo(os.path.join(directory, "fifo.sdf"))
    before = read_bytes(os.path.join(directory, "layout.h"))
    for args, message in ARGUMENT_CASES:
        status, stdout, stderr = run([tools["header"]] + args, directory)
        if status != 2 or message not in stderr or stdout:
            fail("arguments %s: status %d, stderr %r (expected 2 and %r)" % (args, status, stderr, message))
    if read_bytes(os.path.join(directory, "layout.h")) != before or not os.path.exists("/dev/null") \
            or not stat.S_ISCHR(os.stat("/dev/null").st_mode) or not stat.S_ISFIFO(os.stat(os.path.join(directory, "fifo.sdf")).st_mode):
        fail("arguments: a refused run replaced the header, /dev/null or the FIFO")
    os.unlink(os.path.join(directory, "fifo.sdf"))
    # Output that cannot be written is an error, not a success.
    for program, option in ((tools["header"], "--help"), (tools["header"], "--version"), (tools["listing"], "--help"),
                            (tools["listing"], "--version")):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([program, option], cwd=directory, stdout=full, stderr=subprocess.PIPE)
        if result.returncode != 1 or b"cannot write" not in result.stderr:
            fail("%s %s on /dev/full: status %d, %r" % (os.path.basename(program), option, result.returncode, result.stderr))
    for args, wanted in ((["--help"], "usage: vx-header"), (["-h"], "usage: vx-header"), (["--version"], "vx-header (vx) ")):
        status, stdout, _ = run([tools["header"]] + args, directory)
        if status != 0 or not stdout.startswith(wanted):
            fail("%s: status %d, output %r" % (args, status, stdout))


# Standard input that cannot be read (closed, a directory) is refused by
# vx-header and vx-listing alike; a header that is a pipe or a FIFO is read
# once and gives the file of the header itself.
def test_unreadable_and_streamed_headers(tools, work, reference):
    directory = os.path.join(work, "clean")
    for what, prepare in (("closed", lambda: os.close(0)),
                          ("a directory", lambda: os.dup2(os.open(directory, os.O_RDONLY), 0))):
        for program, args in ((tools["header"], ["-", "-o", "closed.sdf"]), (tools["listing"], ["-"])):
            result = subprocess.run([program] + args, cwd=directory, preexec_fn=prepare, capture_output=True, timeout=60)
            if result.returncode != 2 or b"cannot read standard input" not in result.stderr:
                fail("%s with standard input %s: status %d, %r" % (os.path.basename(program), what, result.returncode,
                                                                    result.stderr))
    piped = subprocess.run("cat layout.h | '%s' --layout packed -I inc /dev/stdin -o pipe.sdf" % tools["header"], shell=True,
                           cwd=directory, capture_output=True, timeout=60)
    if piped.returncode != 0 or read_bytes(os.path.join(directory, "pipe.sdf")) != reference:
        fail("a header from a pipe: status %d, or another file: %r" % (piped.returncode, piped.stderr))
    fifo = os.path.join(directory, "fifo.h")
    os.mkfifo(fifo)
    process = subprocess.Popen([tools["header"], *PACKED, "-I", "inc", "fifo.h", "-o", "fifo.sdf"], cwd=directory,
                               stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(fifo, "wb") as writer:
        writer.write(read_bytes(os.path.join(directory, "layout.h")))
    try:
        status = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        status = None
    if status != 0 or read_bytes(os.path.join(directory, "fifo.sdf")) != reference:
        fail("a header from a FIFO: status %s, or another file" % status)
    os.unlink(fifo)


# A replaced OUT keeps its permissions; the dependency file follows OUT and
# only a run that succeeded writes either.
def test_files_replaced(tools, work):
    directory = os.path.join(work, "clean")
    out = os.path.join(directory, "kept.sdf")
    with open(out, "wb") as stream:
        stream.write(b"old")
    os.chmod(out, 0o640)
    status, _, stderr = run([tools["header"], "-I", "inc", "layout.h", "-o", "kept.sdf"], directory)
    if status != 0 or stat.S_IMODE(os.stat(out).st_mode) != 0o640:
        fail("a replaced OUT: status %d, mode %o, not 640: %s" % (status, stat.S_IMODE(os.stat(out).st_mode), stderr))
    errors = os.path.join(work, "errors")
    status, _, _ = run([tools["header"], "device.h", "-o", "failed.sdf", "-MD", "-MF", "failed.d"], errors)
    if status != 1 or os.path.exists(os.path.join(errors, "failed.d")):
        fail("a failed run with -MD: status %d, or the dependency file written" % status)


# Runs at once on one OUT, each of another header: the dependency file names
# the header of the OUT that won.
def test_concurrent_runs(tools, work):
    directory = os.path.join(work, "concurrent")
    os.makedirs(directory)
    for number in range(6):
        with open(os.path.join(directory, "h%d.h" % number), "w") as stream:
            stream.write("struct S%d { char a[%d]; };\n" % (number, number + 1))
    for _ in range(5):
        processes = [subprocess.Popen([tools["header"], "h%d.h" % number, "-o", "out.sdf", "-MD", "-MF", "out.d"],
                                      cwd=directory, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                     for number in range(6)]
        statuses = [process.wait(timeout=60) for process in processes]
        names = [record for record in re.findall(rb"S\d", read_bytes(os.path.join(directory, "out.sdf")))]
        with open(os.path.join(directory, "out.d")) as stream:
            _, files = rule_files(stream.read(), directory)
        if statuses != [0] * 6 or len(set(names)) != 1 or \
                files != {os.path.realpath(os.path.join(directory, "h%s.h" % names[0].decode()[1:]))}:
            fail("concurrent runs: statuses %s, OUT of %s, the dependency file of %s" % (statuses, set(names), files))
            break


# Paths that make reads only escaped, and paths it cannot read: the dependency
# file of a header in such a directory makes make rebuild OUT when the header
# changes; one with a line end in a path is refused.
def test_dependency_paths(tools, work):
    if shutil.which("make") is None:
        return
    base = os.path.join(work, "paths")
    for name in ("back\\slash dir", "odd #$:%% name"):
        directory = os.path.join(base, name)
        os.makedirs(directory)
        shutil.copy(os.path.join(work, "clean", "geometry.h"), directory)
        status, _, stderr = run([tools["header"], os.path.join(name, "geometry.h"), "-o", "geometry.sdf", "-MD", "-MF",
                                 "geometry.d"], base)
        with open(os.path.join(base, "Makefile"), "w") as stream:
            stream.write("include geometry.d\ngeometry.sdf:\n\ttouch geometry.sdf\n")
        # Up to date while OUT is newer than the header; out of date once the header is newer.
        answers = []
        for touched, seconds in (("geometry.sdf", 100), (os.path.join(name, "geometry.h"), 200)):
            later = time.time() + seconds
            os.utime(os.path.join(base, touched), (later, later))
            answers.append(subprocess.run(["make", "-q", "geometry.sdf"], cwd=base, capture_output=True).returncode)
        if status != 0 or answers != [0, 1]:
            fail("dependency file in %r: status %d, make -q %s (0 then 1): %s" % (name, status, answers, stderr))
    evil = os.path.join(base, "evil\n%:;touch PWNED;true")
    os.makedirs(evil)
    shutil.copy(os.path.join(work, "clean", "inc", "units.h"), evil)
    status, _, stderr = run([tools["header"], "-I", evil, os.path.join(work, "clean", "layout.h"), "-o", "evil.sdf",
                             "-MD", "-MF", "evil.d"], base)
    if status == 0 or "make cannot read the path" not in stderr or os.path.exists(os.path.join(base, "evil.d")):
        fail("an include directory with a line end: status %d, or no refusal: %s" % (status, stderr))


# Messages: a program ended by a signal is named with it and the step, a
# scratch directory that cannot be made names TMPDIR, a listing warning in a
# path with blanks gets its place, and a path that reads like a diagnostic stays a path.
def test_messages(tools, work):
    directory = os.path.join(work, "messages")
    os.makedirs(directory)
    shutil.copy(tools["header"], directory)
    shutil.copy(tools["listing"], directory)
    with open(os.path.join(directory, "vx"), "w") as stream:
        stream.write("#!/bin/sh\nkill -SEGV $$\n")
    os.chmod(os.path.join(directory, "vx"), 0o755)
    shutil.copy(os.path.join(work, "clean", "geometry.h"), directory)
    status, _, stderr = run([os.path.join(directory, "vx-header"), "geometry.h", "-o", "g.sdf"], directory)
    if status != 1 or "vx was ended by SIGSEGV (Segmentation fault) while compiling the listing" not in stderr:
        fail("vx ended by SIGSEGV: status %d: %s" % (status, stderr))
    environment = dict(os.environ, TMPDIR=os.path.join(directory, "missing"))
    status, _, stderr = run([tools["header"], "geometry.h", "-o", "g.sdf"], directory, env=environment)
    wanted = "cannot make a scratch directory in %s (TMPDIR)" % environment["TMPDIR"]
    if status == 0 or wanted not in stderr:
        fail("TMPDIR that does not exist: status %d: %s" % (status, stderr))
    long_name = "A_NAME_OF_MORE_THAN_THIRTY_TWO_CHARACTERS_"
    # Paths with a space, a diagnostic's words, a line end, a carriage return
    # and a backslash, as vx-header shows them: a line end or a carriage
    # return escaped as in C (and then a backslash too), so that each
    # diagnostic stays one line; vx-listing writes every such path escaped.
    odd_names = [("My Headers", "My Headers"), ("x: error: y", "x: error: y"), ("line\nend", "line\\nend"),
                 ("cr\rdir", "cr\\rdir"), ("back\\slash", "back\\slash"), ("both\\and\n", "both\\\\and\\n")]
    for name, shown in odd_names:
        os.makedirs(os.path.join(directory, name))
        with open(os.path.join(directory, name, "h.h"), "w") as stream:
            stream.write("struct %sONE { int a; };\nstruct %sTWO { int b; };\n" % (long_name, long_name))
        status, _, stderr = run([tools["header"], os.path.join(name, "h.h"), "-o", "h.sdf"], directory)
        placed = [line for line in stderr.split("\n") if line.startswith(shown + "/h.h:2: warning: the name ")]
        if status != 0 or len(placed) != 1 or len(stderr.split("\n")) != 3 or " 1 warning, 0 errors" not in stderr:
            fail("a listing warning in %r: status %d, not placed at h.h:2 as one warning: %r" % (name, status, stderr))
        status, _, stderr = run([tools["listing"], os.path.join(name, "h.h"), "-o", "h.lst"], directory)
        escaped = name.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
        wanted = "vx-listing: warning: %s/h.h:2: the name " % escaped
        if status != 0 or len(stderr.split("\n")) != 2 or not stderr.startswith(wanted):
            fail("vx-listing's warning in %r: status %d: %r" % (name, status, stderr))
    # A clang error in such a directory is one error, placed, with its source line.
    with open(os.path.join(directory, "line\nend", "e.h"), "w") as stream:
        stream.write("struct E { int a; unknown_t b; };\n")
    status, _, stderr = run([tools["header"], os.path.join("line\nend", "e.h"), "-o", "e.sdf"], directory)
    if status != 1 or not stderr.startswith("line\\nend/e.h:1:19: error: unknown type name") or "unknown_t b;" not in stderr \
            or " 1 error" not in stderr:
        fail("a clang error in a directory with a line end: status %d: %r" % (status, stderr))
    # A record the listing leaves out (600 members, vx holds 500): vx on the header itself
    # would say "Table full", but vx-header's vx never saw the record.
    with open(os.path.join(directory, "wide.h"), "w") as stream:
        stream.write("struct WIDE {\n%s\n};\nstruct OK { int a; };\n" % "\n".join("    int m%d;" % i for i in range(600)))
    status, _, stderr = run([tools["header"], "wide.h", "-o", "wide.sdf", "--check"], directory)
    missing = [line for line in stderr.splitlines() if line.startswith("wide.h:1: error: check: missing \"WIDE\"")]
    if status != 1 or not missing or "Table full" in stderr:
        fail("a record the listing left out: status %d, or a note of vx on the header itself: %s" % (status, stderr))
    # A line end and a carriage return in the header's path: the line map keeps one line per listing line.
    odd = os.path.join(directory, "line\nend\rdir")
    os.makedirs(odd)
    with open(os.path.join(odd, "h.h"), "w") as stream:
        stream.write("struct ODD { int a; };\n")
    status, _, stderr = run([tools["header"], os.path.join(odd, "h.h"), "-o", "odd.sdf"], directory)
    if status != 0 or ": 1 structure (abi layout)," not in stderr:
        fail("a header path with a line end: status %d: %s" % (status, stderr))
    with open(os.path.join(directory, "big.h"), "w") as stream:
        stream.write("#line 1000000000 \"far away.h\"\nstruct DISTANT { int a; };\n")
    status, _, stderr = run([tools["header"], "big.h", "-o", "big.sdf"], directory)
    if status != 0 or ": 1 structure (abi layout)," not in stderr:
        fail("#line 1000000000: status %d: %s" % (status, stderr))


# vx-listing's scratch directory of stand-ins goes when a signal ends it (a
# FIFO without a writer included by the parse holds it there).
def test_listing_signal(tools, work):
    directory = os.path.join(work, "listing-signal")
    os.makedirs(os.path.join(directory, "tmp"))
    shutil.copy(os.path.join(work, "clean", "geometry.h"), directory)
    os.mkfifo(os.path.join(directory, "wait.h"))
    environment = dict(os.environ, TMPDIR=os.path.join(directory, "tmp"))
    for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGSEGV):
        process = subprocess.Popen([tools["listing"], "geometry.h", "-o", "g.lst", "--", "-include", "wait.h"],
                                   cwd=directory, env=environment, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(200):
            if os.listdir(os.path.join(directory, "tmp")) or process.poll() is not None:
                break
            time.sleep(0.05)
        time.sleep(0.2)
        process.send_signal(ending)
        status = process.wait(timeout=20)
        if status != -ending or os.listdir(os.path.join(directory, "tmp")):
            fail("vx-listing ended by %s: status %d, left %s" % (ending.name, status, os.listdir(os.path.join(directory, "tmp"))))


# The check of headers whose paths cannot stand in an #include line: a quote,
# a carriage return or a line end in the header's directory or its own name,
# and a quote in TMPDIR for a header from standard input; through vx-header in
# both layouts and through sdfdump --check, whose messages name the files as
# the disk has them.
def test_check_odd_paths(tools, work):
    directory = os.path.join(work, "odd-check")
    os.makedirs(os.path.join(directory, 'tmp"dir'))
    headers = []
    for folder, name in (('quote"dir', "h.h"), ("cr\rdir", "h.h"), ("line\nend", "h.h"), ("plain", 'q"uote.h')):
        os.makedirs(os.path.join(directory, folder), exist_ok=True)
        with open(os.path.join(directory, folder, name), "w") as stream:
            stream.write('#include "inc.h"\nstruct S { char c; int a; struct I i; };\n')
        with open(os.path.join(directory, folder, "inc.h"), "w") as stream:
            stream.write("struct I { short s; };\n")
        headers.append(os.path.join(folder, name))
    with open(os.path.join(directory, "alone.h"), "w") as stream:
        stream.write("struct I { short s; };\nstruct S { char c; int a; struct I i; };\n")
    quoted_tmp = dict(os.environ, TMPDIR=os.path.join(directory, 'tmp"dir'))
    cases = [(header, [header], None, None) for header in headers] + [("- with a quote in TMPDIR", ["-"], "alone.h", quoted_tmp)]
    for name, given, stdin, environment in cases:
        for layout in (["--layout", "abi"], PACKED):
            command = [tools["header"]] + given + ["-o", "odd.sdf", "--check"] + layout
            status, _, stderr = run(command, directory, stdin=stdin and os.path.join(directory, stdin), env=environment)
            if status != 0 or "2 equal, 0 differs" not in stderr or "/proc/" in stderr:
                fail("--check of %r %s: status %d: %s" % (name, layout, status, stderr))
            if given != ["-"]:
                status, stdout, stderr = run([tools["sdfdump"], "--check", "odd.sdf", given[0]] + layout, directory)
                if status != 0 or "2 equal, 0 differs" not in stdout or "/proc/" in stdout + stderr:
                    fail("sdfdump --check of %r %s: status %d: %s%s" % (name, layout, status, stdout, stderr))
    if os.listdir(os.path.join(directory, 'tmp"dir')):
        fail("--check with a quote in TMPDIR left %s" % os.listdir(os.path.join(directory, 'tmp"dir')))
    # An error in a file the header includes is placed in that file by its own path.
    folder = os.path.join(directory, 'quote"dir')
    with open(os.path.join(folder, "bad.h"), "w") as stream:
        stream.write("struct B { int a; undefined_t b; };\n")
    with open(os.path.join(folder, "e.h"), "w") as stream:
        stream.write('#include "bad.h"\nstruct S { int a; };\n')
    status, _, stderr = run([tools["sdfdump"], "--check", "odd.sdf", os.path.join(folder, "e.h")], directory)
    wanted = "  %s:1: unknown type name 'undefined_t'" % os.path.join(os.path.realpath(folder), "bad.h")
    if status != 2 or wanted not in stderr.splitlines():
        fail("an error in a file included from %r: status %d: %s" % (folder, status, stderr))


# The libclang parses of a run, counted by the trace each parse adds a line
# to (VX_TRACE_PARSES), in vx-header and in any program it runs: (program,
# arguments, the parses). vx-header parses the header once: the listing and,
# in the abi layout, the check read the same parse. The packed check reads
# the header again under #pragma pack(1), the files the listing's parse read
# without their pack lines from the start; sdfdump --check --layout packed
# alone finds them in a first parse and parses once more without them.
PARSE_CASES = [
    ("header", ["-I", "inc", "layout.h", "-o", "p.sdf"], 1),
    ("sdfdump", ["--check", "p.sdf", "layout.h", "--", "-I", "inc"], 1),
    ("listing", ["-I", "inc", "layout.h", "-o", "p.lst"], 1),
    ("header", ["-I", "inc", "layout.h", "-o", "p.sdf", "--check"], 1),
    ("header", ["-I", "inc", "layout.h", "-o", "p.sdf", "--check", "--structs", "_SHAPE"], 1),
    ("header", ["-I", "inc", "layout.h", "-o", "p.sdf", "--check", "--json", "-MD", "-MF", "p.d"], 1),
    ("header", ["--layout", "packed", "-I", "inc", "layout.h", "-o", "p.sdf", "--check"], 2),
    ("header", ["packs.h", "-o", "p.sdf", "--check"], 1),
    ("header", ["--layout", "packed", "packs.h", "-o", "p.sdf", "--check"], 2),
    ("sdfdump", ["--check", "--layout", "packed", "p.sdf", "packs.h"], 2),
]


def test_one_parse(tools, work):
    directory = os.path.join(work, "clean")
    with open(os.path.join(directory, "packed_inc.h"), "w") as stream:
        stream.write("#pragma pack(push, 2)\nstruct HALF { char c; long l; };\n#pragma pack(pop)\n")
    with open(os.path.join(directory, "packs.h"), "w") as stream:
        stream.write('#include "packed_inc.h"\nstruct WHOLE { struct HALF h; char d; };\n')
    trace = os.path.join(directory, "parses.txt")
    for program, args, wanted in PARSE_CASES:
        if os.path.exists(trace):
            os.remove(trace)
        status, _, stderr = run([tools[program]] + args, directory, env=dict(os.environ, VX_TRACE_PARSES=trace))
        lines = read_bytes(trace).decode().splitlines() if os.path.exists(trace) else []
        if status != 0 or len(lines) != wanted:
            fail("parses of %s %s: status %d, %d parses, not %d: %s\n%s" %
                 (program, " ".join(args), status, len(lines), wanted, lines, stderr))


def main(argv):
    tools = dict(zip(("header", "vx", "listing", "sdfdump"), (os.path.realpath(path) for path in argv[1:5])))
    if shutil.which("clang") is None or shutil.which("clang-format") is None:
        print("clang or clang-format is not installed: skipped")
        return 77
    with tempfile.TemporaryDirectory() as work:
        for name in ("clean", "errors", "wrong", "aligned", "front", "system"):
            shutil.copytree(os.path.join(HERE, name), os.path.join(work, name))
        reference = test_clean(tools, work)
        test_layouts(tools, work)
        test_errors(tools, work, reference)
        test_wrong(tools, work)
        test_aligned(tools, work)
        test_causes(tools, work)
        test_names(tools, work)
        test_system(tools, work)
        test_raw(tools, work)
        test_manners(tools, work)
        test_arguments(tools, work)
        test_signal(tools, work)
        test_unreadable_and_streamed_headers(tools, work, reference)
        test_files_replaced(tools, work)
        test_dependency_paths(tools, work)
        test_concurrent_runs(tools, work)
        test_messages(tools, work)
        test_listing_signal(tools, work)
        test_check_odd_paths(tools, work)
        test_one_parse(tools, work)
    if failures:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
