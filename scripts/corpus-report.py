#!/usr/bin/env python3
"""The figures of scripts/corpus.sh out of its work directory.

Reads WORK/results.tsv (one line per header: family, header, its directory,
then status and seconds of clang -fsyntax-only, vx-listing, vx and the check)
and, in each header's directory, the check's JSON (check.json), vx's output
(vx.out), the dump of vx's file (file.json) and the audit (audit.json, by
scripts/audit.py). Prints the table of figures per family, writes the JSON
summary, the worst-offenders report, the audit's sizes per family (audit.md)
and the log, and with --assert exits 1 when a target is missed.
"""

import argparse
import collections
import json
import os
import re
import signal
import sys

from audit import details_text

COLUMNS = ["family", "clang_status", "clang_time", "listing_status", "listing_time",
           "vx_status", "vx_time", "check_status", "check_time"]
# Results of the check, from the best to the worst; a structure met in several
# headers of a family takes its worst result. A result the check may add later
# counts as not equal and ranks with the worst.
RANK = {"equal": 0, "model-difference": 1, "not-checkable": 2, "differs": 3, "missing": 3}
SHOWN_RESULTS = ["equal", "differs", "missing", "not-checkable", "model-difference"]
EXAMPLES = 6
KINDS = 6


# Reads the command line.
def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--targets", required=True, help="file of 'family least-percent' lines")
    parser.add_argument("--seconds", type=float, default=0.0, help="wall time of the whole run")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--json", required=True)
    parser.add_argument("--offenders", required=True)
    parser.add_argument("--assert", dest="assert_targets", action="store_true")
    parser.add_argument("--quick", action="store_true")
    return parser.parse_args()


# The lines of results.tsv as dictionaries, in the order of jobs.txt (families as in families.txt).
def read_results(work):
    order, jobs_by_dir = {}, {}
    with open(os.path.join(work, "jobs.txt"), encoding="utf-8") as jobs:
        for number, line in enumerate(jobs):
            fields = line.split()
            order[fields[-1]] = number
            jobs_by_dir[fields[-1]] = fields
    rows = []
    with open(os.path.join(work, "results.tsv"), encoding="utf-8") as results:
        for line in results:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 11:
                continue
            row = {"family": fields[0], "header": fields[1], "dir": fields[2]}
            for name, value in zip(COLUMNS[1:], fields[3:]):
                row[name] = None if value == "-" else (float(value) if name.endswith("_time") else int(value))
            rows.append(row)
    seen = {row["dir"] for row in rows}
    for directory, fields in jobs_by_dir.items():
        if directory not in seen:
            rows.append({"family": fields[0], "header": fields[-2], "dir": directory, "lost": True})
    rows.sort(key=lambda row: order.get(row["dir"], len(order)))
    return rows


# The text of FILE in DIR, or "" when there is none.
def read_text(directory, name):
    try:
        with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as file:
            return file.read()
    except OSError:
        return ""


# The first line of TEXT that holds "error:" (or its last line), without clang's location.
def first_error(text):
    lines = [line for line in text.splitlines() if line.strip()]
    for line in lines:
        if "error:" in line:
            return line.strip()
    return lines[-1].strip() if lines else "no message"


# vx's message lines: its output without the two banner lines, the progress dots and "Done".
def vx_message_lines(text):
    count = 0
    for line in text.splitlines()[2:]:
        line = line.lstrip(".").strip()
        if line and line != "Done":
            count += 1
    return count


# The check's entries of one header, or None when the check gave no JSON.
def check_entries(directory):
    text = read_text(directory, "check.json")
    if not text:
        return None
    try:
        return json.loads(text).get("structures", [])
    except ValueError:
        return None


# The audit of one header (audit.py), with the names it confirmed; None when there is none.
def read_audit(directory):
    text = read_text(directory, "audit.json")
    try:
        audit = json.loads(text) if text else None
    except ValueError:
        return None
    if not isinstance(audit, dict) or "confirmed_names" not in audit:
        return None
    return audit


# The member records of vx's file, by record number (1 up), from sdfdump --json.
def file_records(directory):
    text = read_text(directory, "file.json")
    try:
        return json.loads(text).get("structs", []) if text else []
    except ValueError:
        return []


# The name a structure is known by across the headers of a family: the name of its record in vx's file.
def structure_key(entry):
    return entry.get("name", "")


# The type name vx's file gives MEMBER in record RECORD (1 up), or "".
def file_type(records, record, member):
    if not isinstance(record, int) or not 0 < record <= len(records):
        return ""
    for item in records[record - 1].get("members", []):
        if item.get("name") == member:
            return item.get("typeName", "")
    return ""


# Where a part of a differing structure parts, as a short phrase.
def part_shape(part):
    if "size" in part and "member" not in part:
        return "structure size differs"
    file_place, c_place = part.get("file"), part.get("c")
    if file_place is None and c_place is None:
        return "member in neither"
    if file_place is None:
        return "member C has, the file lacks"
    if c_place is None:
        return "member the file has, C lacks"
    if file_place.get("size") != c_place.get("size"):
        return "member size differs"
    if "width" in file_place or "width" in c_place:
        return "bit-field placed otherwise"
    return "member at another offset"


# TEXT with its blanks as one space, without line numbers and numbers of alignment, and with MEMBER as NAME,
# so that alike notes and reasons group together.
def text_pattern(text, member=""):
    text = re.sub(r"\s+", " ", text)
    text = re.sub(r"\bline \d+", "line N", text)
    text = re.sub(r"\(alignment \d+\)", "(alignment N)", text)
    if member:
        name = member.split(":")[0].strip()
        if name:
            text = re.sub(r"(?<![\w$])%s(?![\w$])" % re.escape(name), "NAME", text)
    return text


# The cause of a structure that is not equal, as (group, kind, detail): the group
# says what kind of difference it is, the kind what sets the cases of a group apart
# (the type vx's file gives the member, or vx's message with the member's name
# left out), the detail names the member and what the file and vx make of it.
def offender_cause(entry, records):
    result = entry.get("result")
    if result == "not-checkable":
        return "not-checkable: " + text_pattern(entry.get("reason", "")), "", ""
    if result == "missing":
        note = entry.get("note", "")
        detail = "defined on line %s of the header%s" % (entry.get("line", "?"), "; vx: " + note if note else "")
        return "missing: vx wrote no record for it", ("vx: " + text_pattern(note) if note else "vx said nothing"), detail
    parts = entry.get("parts") or []
    if not parts:
        return result + ": " + text_pattern(entry.get("reason") or "no part named"), "", ""
    part = parts[0]
    member, cause, note = part.get("member", ""), part.get("cause", "?"), part.get("note", "")
    shape = part_shape(part)
    group = "%s: %s: %s" % (result, cause, shape)
    member_type = file_type(records, entry.get("record"), member) if member else ""
    if cause == "dropped-member" and note:
        kind = "vx: " + text_pattern(note, member)
    elif member_type:
        kind = "type " + member_type + (" (a record of the file)" if is_record(records, member_type) else "")
    else:
        kind = ""
    if shape == "structure size differs":
        detail = "size %s in the file, %s in C" % (part["size"].get("file"), part["size"].get("c"))
    else:
        detail = "member %s%s" % (member, " of type " + member_type if member_type else "")
        file_place, c_place = part.get("file"), part.get("c")
        if file_place and c_place:
            detail += ": file offset %s size %s, C offset %s size %s" % (
                file_place.get("offset"), file_place.get("size"), c_place.get("offset"), c_place.get("size"))
    if note:
        detail += "; vx: " + note
    return group, kind, detail


# True when NAME is the name of a record of vx's file.
def is_record(records, name):
    return any(record.get("name") == name for record in records)


# One family's figures out of its rows; EXCLUDED: structure names left out (windows.h's, for mingw).
def family_figures(rows, excluded):
    figures = {"headers": len(rows), "rejected": 0, "listing": 0, "checked": 0, "vx_lines": 0,
               "listing_seconds": 0.0, "clang_seconds": 0.0, "entries": 0}
    worst = {}
    log = []
    confirmed, wrong = set(), {}
    for row in rows:
        directory = row["dir"]
        if row.get("lost"):
            log.append("no result: the run of %s ended before its steps (see %s)" % (row["header"], directory))
            continue
        if row["clang_status"] != 0:
            figures["rejected"] += 1
            log.append("rejected by clang standalone: %s: %s" % (row["header"], first_error(read_text(directory, "clang.err"))))
            continue
        # Status 1: a listing written without the records it could not express (they count as missing).
        if row["listing_status"] not in (0, 1) or row["vx_status"] is None:
            log.append("no listing: %s: %s" % (row["header"], first_error(read_text(directory, "listing.err"))))
            continue
        if row["listing_status"] == 1:
            log.append("the listing left records out: %s: %s" % (
                row["header"], first_error(read_text(directory, "listing.err"))))
        figures["listing"] += 1
        figures["listing_seconds"] += row["listing_time"] or 0.0
        figures["clang_seconds"] += row["clang_time"] or 0.0
        figures["vx_lines"] += vx_message_lines(read_text(directory, "vx.out"))
        if row["vx_status"] not in (0, None):
            log.append("vx ended with status %s: %s" % (row["vx_status"], row["header"]))
        entries = check_entries(directory)
        if entries is None or row["check_status"] not in (0, 1):
            log.append("check failed (status %s): %s: %s" % (row["check_status"], row["header"],
                                                           first_error(read_text(directory, "check.err"))))
            continue
        figures["checked"] += 1
        audit = read_audit(directory)
        if audit is None:
            log.append("audit failed: %s: %s" % (row["header"], first_error(read_text(directory, "audit.err"))))
        else:
            confirmed.update(audit["confirmed_names"])
            for item in audit["wrong"]:
                wrong.setdefault(item["name"], (row["header"], item))
        records = None
        for entry in entries:
            key = structure_key(entry)
            if key in excluded:
                continue
            figures["entries"] += 1
            rank = RANK.get(entry.get("result"), 3)
            if key not in worst or rank > worst[key][0]:
                if records is None:
                    records = file_records(directory)
                cause = offender_cause(entry, records) if rank > 0 else None
                worst[key] = (rank, entry.get("result"), row["header"], cause)
    counts = collections.Counter(result for _, result, _, _ in worst.values())
    figures["structures_per_header"] = figures.pop("entries")
    figures["structures"] = len(worst)
    for result in SHOWN_RESULTS:
        figures[result] = counts.get(result, 0)
    figures["other-results"] = sum(count for result, count in counts.items() if result not in SHOWN_RESULTS)
    figures["confirmed"] = len({name for name in confirmed if name in worst and worst[name][1] == "equal"} - set(wrong))
    figures["wrong"] = len(wrong)
    figures["wrongly_equal"] = [{"name": name, "header": header, "c": item.get("c"), "failed": item.get("failed")}
                                for name, (header, item) in sorted(wrong.items())]
    for name, (header, item) in sorted(wrong.items()):
        log.append("called equal but clang disagrees: %s (%s): %s" % (name, header, "; ".join(item.get("failed", []))))
    figures["equal_percent"] = 100.0 * figures["equal"] / len(worst) if worst else 0.0
    figures["listing_over_clang"] = (figures["listing_seconds"] / figures["clang_seconds"]
                                     if figures["clang_seconds"] else None)
    offenders = [(key, header, cause) for key, (rank, _, header, cause) in worst.items() if rank > 0]
    return figures, offenders, log


# The audits of a family's headers, in the order of its rows (one that could not compare
# sizes, clang failing on the header, has none).
def size_audits(rows):
    audits = []
    for row in rows:
        audit = None if row.get("lost") else read_audit(row["dir"])
        if audit is not None:
            audit.setdefault("header", row["header"])
            audits.append(audit)
    return audits


# {C name: equal | different | missing} for the named records of one header's audit ({} without sizes).
def size_statuses(sizes):
    if sizes is None:
        return {}
    statuses = {name: "equal" for name in sizes["equal_names"]}
    statuses.update({entry["name"]: "missing" for entry in sizes["missing"]})
    statuses.update({entry["name"]: "different" for entry in sizes["different"] if entry["named"]})
    return statuses


# The number of distinct names of the entries under KEY of each of LISTS, but those EXCLUDED.
def distinct(lists, key, excluded):
    return len({entry["name"] for items in lists for entry in items.get(key, [])} - excluded)


# The audit's sizes of one family out of its AUDITS: each record of C counted once by its C
# name, different when it differs in any header, else equal when vx's file of any header has
# it (the listing writes a record of a system header only where the header's records need it),
# else missing; each finding once by its name (a missing one the check does not name only when no
# file of the family has the record). EXCLUDED: the C names and the structure names
# left out (windows.h's, for mingw).
def size_figures(headers, audits, excluded):
    rank = {"missing": 0, "equal": 1, "different": 2}
    worst = {}
    for audit in audits:
        for name, status in size_statuses(audit.get("sizes")).items():
            if name not in excluded and (name not in worst or rank[status] > rank[worst[name]]):
                worst[name] = status
    counted = collections.Counter(worst.values())
    total = len(worst)
    sizes = [audit["sizes"] for audit in audits if audit.get("sizes") is not None]
    return {"headers": headers, "audited": len(sizes), "structures": total, "equal": counted["equal"],
            "different": counted["different"], "missing": counted["missing"],
            "equal_percent": round(100.0 * counted["equal"] / total, 1) if total else 0.0,
            "unconfirmed": distinct(audits, "unconfirmed", excluded),
            "check_blind_spots": distinct(sizes, "check_blind_spots", excluded),
            "check_c_sizes": distinct(sizes, "check_c_sizes", excluded),
            "check_silent_missing": distinct(sizes, "check_silent_missing",
                                             excluded | {name for name, status in worst.items() if status != "missing"})}


# The C names and structure names of the windows family's audits, which mingw's figures leave out.
def windows_names(audits):
    names = set()
    for audit in audits:
        names.update(size_statuses(audit.get("sizes")))
        for key in ("confirmed_names", "wrong", "unconfirmed"):
            names.update(item if isinstance(item, str) else item["name"] for item in audit.get(key, []))
    return names


# The audit's sizes of every family, in the order of the run, and the audits by family.
def all_size_figures(rows):
    by_family = collections.OrderedDict()
    for row in rows:
        by_family.setdefault(row["family"], []).append(row)
    audits = collections.OrderedDict((name, size_audits(family_rows)) for name, family_rows in by_family.items())
    left_out = windows_names(audits.get("windows", []))
    figures = collections.OrderedDict()
    for name, family_audits in audits.items():
        excluded = left_out if name == "mingw" else set()
        figures[name] = size_figures(len(by_family[name]), family_audits, excluded)
    return figures, audits


# The audit's report: the table of sizes per family, then every difference of each family by likely cause.
def audit_report(figures, audits):
    out = ["# The audit of the sizes", "",
           "Per family, every record of C with a tag or typedef name (counted once by its C name, its "
           "worst result) against vx's record of its name, sizes by clang alone; the structures the check "
           "calls equal that clang's assertions cannot reach; and what the audit "
           "finds of the check: structures it calls equal that clang's assertions refute or whose sizes "
           "differ, records whose C size in the check is not clang's, records missing from vx's file "
           "that it does not name.", "",
           "| family | headers | audited | structures | equal | different | not in vx | unconfirmed | "
           "check says equal, sizes differ | check's C size not clang's | missing, not named by the check |",
           "|---|---|---|---|---|---|---|---|---|---|---|"]
    for name, f in figures.items():
        out.append("| %s | %d | %d | %s | %s (%.1f %%) | %s | %s | %s | %s | %s | %s |" % (
            name, f["headers"], f["audited"], grouped(f["structures"]), grouped(f["equal"]), f["equal_percent"],
            grouped(f["different"]), grouped(f["missing"]), grouped(f["unconfirmed"]),
            grouped(f["check_blind_spots"]), grouped(f["check_c_sizes"]), grouped(f["check_silent_missing"])))
    out.append("")
    return "\n".join(out) + "\n" + "".join(details_text(name, family_audits) for name, family_audits in audits.items())


# The keys of every structure of the windows family, which mingw's figures leave out.
def windows_keys(rows):
    keys = set()
    for row in rows:
        for entry in check_entries(row["dir"]) or []:
            keys.add(structure_key(entry))
    return keys


# The targets: family -> least percent of equal structures.
def read_targets(path):
    targets = {}
    with open(path, encoding="utf-8") as file:
        for line in file:
            fields = line.split()
            if len(fields) == 2:
                targets[fields[0]] = float(fields[1])
    return targets


# The number N with thousands separated.
def grouped(number):
    return "{:,}".format(number)


# The markdown table of the figures.
def figures_table(summary):
    lines = ["| family | headers | listing | checked | structures | equal | confirmed | wrong | differs | missing | "
             "not-checkable | model-difference | vx lines | listing s | clang s | listing / clang |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for name, figures in summary.items():
        ratio = figures["listing_over_clang"]
        lines.append("| %s | %d | %d | %d | %s | %s (%.1f %%) | %s | %s | %s | %s | %s | %s | %s | %.1f | %.1f | %s |" % (
            name, figures["headers"], figures["listing"], figures["checked"], grouped(figures["structures"]),
            grouped(figures["equal"]), figures["equal_percent"], grouped(figures["confirmed"]),
            grouped(figures["wrong"]), grouped(figures["differs"]),
            grouped(figures["missing"] + figures["other-results"]), grouped(figures["not-checkable"]),
            grouped(figures["model-difference"]), grouped(figures["vx_lines"]), figures["listing_seconds"],
            figures["clang_seconds"], "%.1f" % ratio if ratio is not None else "-"))
    return "\n".join(lines)


# The worst-offenders report: per family, the structures that are not equal grouped by cause.
def offenders_report(offenders_by_family, summary):
    out = ["# Worst offenders", "",
           "Per family, every structure that is not equal, grouped by the cause of its first "
           "difference (the check's result and cause, and where the file and C part), the "
           "largest group first; each with a few examples (structure, header, member and vx's note).", ""]
    for name, offenders in offenders_by_family.items():
        figures = summary[name]
        out.append("## %s: %d of %d structures not equal" % (name, len(offenders), figures["structures"]))
        out.append("")
        for item in figures["wrongly_equal"]:
            out.append("- **called equal, but clang lays it out otherwise**: `%s` (%s): %s" % (
                item["name"], item["header"], "; ".join(item["failed"] or [])))
        groups = collections.defaultdict(list)
        for key, header, (group, kind, detail) in offenders:
            groups[group].append((key, header, kind, detail))
        for group, members in sorted(groups.items(), key=lambda item: (-len(item[1]), item[0])):
            out.append("- **%d** %s" % (len(members), group))
            kinds = collections.Counter(kind for _, _, kind, _ in members if kind)
            if kinds:
                out.append("  - most often: " + "; ".join(
                    "%s (%d)" % (kind.replace("|", "\\|"), n) for kind, n in kinds.most_common(KINDS)))
            # Every structure that is not checkable is named: a few examples of the other groups.
            shown = len(members) if group.startswith("not-checkable") else EXAMPLES
            for key, header, _, detail in sorted(members)[:shown]:
                out.append("  - `%s` (%s)%s" % (key, header, ": " + detail if detail else ""))
        out.append("")
    return "\n".join(out) + "\n"


# The top causes of each family, as short lines for the status page.
def top_causes(offenders_by_family, count=5):
    out = {}
    for name, offenders in offenders_by_family.items():
        groups = collections.Counter(group for _, _, (group, _, _) in offenders)
        out[name] = [{"count": n, "cause": group} for group, n in groups.most_common(count)]
    return out


# The families whose targets are missed, each with the reason.
def missed_targets(summary, targets, quick):
    missed = []
    for name, figures in summary.items():
        if figures["listing"] < figures["headers"]:
            missed.append("%s: %d of %d headers gave no listing" % (
                name, figures["headers"] - figures["listing"], figures["headers"]))
        if figures["checked"] < figures["listing"]:
            missed.append("%s: the check failed on %d of the %d headers that gave a listing" % (
                name, figures["listing"] - figures["checked"], figures["listing"]))
        if figures["wrong"]:
            missed.append("%s: the check calls %d structures equal that clang lays out otherwise" % (
                name, figures["wrong"]))
        least = targets.get(name)
        if least is not None and figures["structures"] and figures["equal_percent"] < least:
            missed.append("%s: %.1f %% of the structures equal, less than %g %%" % (
                name, figures["equal_percent"], least))
        if least is not None and not figures["structures"] and not quick:
            missed.append("%s: no structure checked" % name)
    return missed


# The figures, offenders and log of every family of the run, in the order of the run.
def all_figures(rows, corpus, work):
    by_family = collections.OrderedDict()
    for row in rows:
        by_family.setdefault(row["family"], []).append(row)
    excluded_for = {"mingw": windows_keys(by_family.get("windows", []))}
    summary, offenders_by_family, log = collections.OrderedDict(), collections.OrderedDict(), []
    for name, family_rows in by_family.items():
        figures, offenders, family_log = family_figures(family_rows, excluded_for.get(name, set()))
        summary[name], offenders_by_family[name] = figures, offenders
        log += ["%s: %s" % (name, line) for line in family_log]
        rejected_file = os.path.join(corpus, "lists", name + ".rejected")
        for line in read_text("", rejected_file).splitlines():
            log.append("%s: left out of the corpus, clang rejects it standalone: %s" % (name, line))
            figures["left_out"] = figures.get("left_out", 0) + 1
    log += read_text(work, "absent.txt").splitlines()
    return summary, offenders_by_family, log


# Writes the log, the worst-offenders report, the audit's report and the JSON summary.
def write_files(arguments, rows, summary, offenders_by_family, log, targets, missed):
    with open(os.path.join(arguments.work, "corpus.log"), "w", encoding="utf-8") as file:
        file.write("\n".join(log) + "\n")
    with open(arguments.offenders, "w", encoding="utf-8") as file:
        file.write(offenders_report(offenders_by_family, summary))
    sizes, audits = all_size_figures(rows)
    with open(os.path.join(arguments.work, "audit.md"), "w", encoding="utf-8") as file:
        file.write(audit_report(sizes, audits))
    with open(arguments.json, "w", encoding="utf-8") as file:
        json.dump({"families": summary, "targets": targets, "missed": missed, "seconds": arguments.seconds,
                   "jobs": arguments.jobs, "headers": len(rows), "top_causes": top_causes(offenders_by_family),
                   "audit": sizes},
                  file, indent=1)
        file.write("\n")


# Prints the table, the problems of the run, where the files are and the targets missed.
def print_report(arguments, rows, summary, log, missed):
    print(figures_table(summary))
    print()
    print("%d headers in %.0f s with %d jobs; structures counted once per family (by name, worst result);"
          " mingw without those of windows.h." % (len(rows), arguments.seconds, arguments.jobs))
    left_out = sum(figures.get("left_out", 0) for figures in summary.values())
    problems = [line for line in log if "left out of the corpus" not in line]
    print("log %s: %d headers of the packages left out of the corpus (clang rejects them standalone), "
          "%d problems of the run%s" % (os.path.join(arguments.work, "corpus.log"), left_out, len(problems),
                                         ":" if problems else "."))
    for line in problems[:40]:
        print("  " + line)
    if len(problems) > 40:
        print("  ... %d more in the log" % (len(problems) - 40))
    print("worst offenders: %s" % arguments.offenders)
    print("audit of the sizes: %s" % os.path.join(arguments.work, "audit.md"))
    print("summary: %s" % arguments.json)
    for line in missed:
        print("MISSED: " + line)


# Reports the run of the work directory; exits 1 with --assert when a target is missed.
def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a reader that stops early (| head) ends the report quietly
    arguments = parse_arguments()
    rows = read_results(arguments.work)
    summary, offenders_by_family, log = all_figures(rows, arguments.corpus, arguments.work)
    targets = read_targets(arguments.targets)
    missed = missed_targets(summary, targets, arguments.quick)
    write_files(arguments, rows, summary, offenders_by_family, log, targets, missed)
    print_report(arguments, rows, summary, log, missed)
    if arguments.assert_targets and missed:
        sys.exit(1)


if __name__ == "__main__":
    main()
