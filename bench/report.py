#!/usr/bin/env python3
"""Arithmetic of bench/run.sh: medians of timed runs and the closing table.

usage: report.py --medians HYPERFINE.json   median of each command in ms, one a line
       report.py --median-us < SAMPLES      median in ms of microsecond samples
       report.py < RESULTS                  the table and the targets
       report.py --growth < GROWTH          time per definition of bench/growth.sh

A line of RESULTS holds: input, bytes, structures in the input, definitions
(structure records and types beyond the built-in ones), structure records vx
wrote, then the median wall times of vx, clang, cat (of the input) and cp (of
vx's output over a copy of the same size) in ms and the peak resident set sizes
of vx, clang and cat in kB ("-" where a tool was missing). The floor is cat +
cp: what reading the input and writing the output cost at all, both emptying
their target as vx does.
"""
import json
import statistics
import sys

# The targets.
GROWTH_LIMIT = 1.3    # time per structure at the largest N over the smallest
RSS_LIMIT_MB = 32.0   # vx's peak RSS at the largest N
FLOOR_RATIO = 1.5     # vx / floor on the real listing and on FLOOR_INPUT (else the largest N)
PEER_RATIO = 0.05     # vx / clang on the real listing
FLOOR_INPUT = "gen_4500.h"
PER_DEFINITION_LIMIT = 1.5  # time per definition at the most definitions over the fewest
# The definitions between which run.sh's growth per definition is taken (the
# generated headers nearest to them).
FEW_DEFINITIONS = 2000
MANY_DEFINITIONS = 18000
LISTING = "windows.i"


def number(text):
    return None if text == "-" else float(text)


def show(value, width, digits):
    return f"{'-':>{width}}" if value is None else f"{value:>{width}.{digits}f}"


def ratio(top, bottom):
    return top / bottom if top is not None and bottom else None


def verdict(ok):
    return "met" if ok else "NOT met"


def table(lines):
    header = (f"{'input':<14} {'MB':>5} {'structs':>7} {'written':>7} |"
              f" {'vx ms':>8} {'clang ms':>8} {'cat ms':>7} {'cp ms':>6} | {'vx/clang':>8} {'vx/floor':>8} |"
              f" {'vx MB':>6} {'clang MB':>8} {'cat MB':>6} | {'vx us/struct':>12}")
    print(header)
    print("-" * len(header))
    rows = []
    for line in lines:
        name, size, structures, definitions, written, *rest = line.split()
        vx, clang, cat, cp = (number(value) for value in rest[:4])
        rss = [None if value == "-" else float(value) / 1024 for value in rest[4:7]]
        floor = cat + cp if cat is not None and cp is not None else None
        structures = int(structures)
        per = vx * 1000 / structures if vx is not None and structures else None
        rows.append({"name": name, "n": structures, "definitions": int(definitions), "vx": vx,
                     "clang": clang, "rss": rss[0], "per": per, "floor": floor})
        print(f"{name:<14} {int(size) / 1e6:>5.2f} {structures:>7} {written:>7} |"
              f" {show(vx, 8, 2)} {show(clang, 8, 2)} {show(cat, 7, 2)} {show(cp, 6, 2)} |"
              f" {show(ratio(vx, clang), 8, 3)} {show(ratio(vx, floor), 8, 2)} |"
              f" {show(rss[0], 6, 1)} {show(rss[1], 8, 1)} {show(rss[2], 6, 1)} |"
              f" {show(per, 12, 2)}")
    return rows


def targets(rows):
    generated = [row for row in rows if row["name"].startswith("gen_") and row["n"]]
    if len(generated) < 2:
        return
    small = min(generated, key=lambda row: row["n"])
    large = max(generated, key=lambda row: row["n"])
    print()
    print(f"Targets (growth: generated headers, N = {large['n']} against N = {small['n']}):")
    growth = ratio(large["per"], small["per"])
    if growth is not None:
        print(f"  time per structure, largest N over smallest: {growth:.2f}"
              f" (target <= {GROWTH_LIMIT}): {verdict(growth <= GROWTH_LIMIT)}")
    if len(generated) >= 4:
        # The start-up cost of a run weighs on the smallest N only, so the ratio
        # above can hide a quadratic term; the cost of the added structures shows it.
        ordered = sorted(generated, key=lambda row: row["n"])
        low = ratio(ordered[1]["vx"] - ordered[0]["vx"], ordered[1]["n"] - ordered[0]["n"])
        high = ratio(ordered[-1]["vx"] - ordered[-2]["vx"], ordered[-1]["n"] - ordered[-2]["n"])
        if low and low > 0 and high is not None:
            print(f"  (for reading: time per added structure, between the two largest N over"
                  f" between the two smallest: {high / low:.2f})")
    def nearest(count):
        return min(generated, key=lambda row: abs(row["definitions"] - count))
    few, many = nearest(FEW_DEFINITIONS), nearest(MANY_DEFINITIONS)
    if few is not many and few["vx"] and many["vx"]:
        rise = (many["vx"] / many["definitions"]) / (few["vx"] / few["definitions"])
        print(f"  time per definition at {many['definitions']} definitions ({many['name']}) over that at"
              f" {few['definitions']} ({few['name']}): {rise:.2f}"
              f" (target <= {PER_DEFINITION_LIMIT}): {verdict(rise <= PER_DEFINITION_LIMIT)}")
    if large["rss"] is not None:
        print(f"  vx peak RSS at N = {large['n']}: {large['rss']:.1f} MB"
              f" (target < {RSS_LIMIT_MB:.0f} MB): {verdict(large['rss'] < RSS_LIMIT_MB)}")
    floor_rows = [row for row in rows if row["name"] == FLOOR_INPUT] or [large]
    for row in floor_rows + [row for row in rows if row["name"] == LISTING]:
        to_floor = ratio(row["vx"], row["floor"])
        if to_floor is not None:
            print(f"  vx / floor (cat + cp) on {row['name']}: {to_floor:.2f}"
                  f" (target <= {FLOOR_RATIO}): {verdict(to_floor <= FLOOR_RATIO)}")
    for row in rows:
        peer = ratio(row["vx"], row["clang"])
        if row["name"] == LISTING and peer is not None:
            print(f"  vx / clang on {row['name']}: {peer:.3f}"
                  f" (target <= {PEER_RATIO}, {1 / PEER_RATIO:.0f}x faster): {verdict(peer <= PEER_RATIO)}")
    peers = [(ratio(row["vx"], row["clang"]), row["n"]) for row in generated if row["clang"]]
    if peers:
        worst, at = max(peers)
        print(f"  (for reading: vx / clang on the generated headers, worst at N = {at}: {worst:.3f})")


def growth(lines):
    """Lines of input, definitions, median ms: the table per kind of header
    (the input's name up to its '-') and its growth."""
    kinds = {}
    for line in lines:
        name, count, median = line.split()
        kinds.setdefault(name.split("-")[0], []).append((int(count), float(median)))
    print(f"{'header':<10} {'definitions':>11} {'vx ms':>8} {'vx us/definition':>16}")
    print("-" * 48)
    verdicts = []
    for kind, rows in kinds.items():
        rows.sort()
        for count, median in rows:
            print(f"{kind:<10} {count:>11} {median:>8.2f} {median * 1000 / count:>16.2f}")
        (few, few_ms), (most, most_ms) = rows[0], rows[-1]
        rise = (most_ms / most) / (few_ms / few)
        verdicts.append(f"  {kind}: time per definition at {most} over that at {few}: {rise:.2f}"
                        f" (target <= {PER_DEFINITION_LIMIT}): {verdict(rise <= PER_DEFINITION_LIMIT)}")
    print()
    print("Targets:")
    print("\n".join(verdicts))


def main(argv):
    if len(argv) == 3 and argv[1] == "--medians":
        for result in json.load(open(argv[2]))["results"]:
            print(f"{result['median'] * 1000:.3f}")
    elif len(argv) == 2 and argv[1] == "--median-us":
        print(f"{statistics.median(int(line) for line in sys.stdin if line.strip()) / 1000:.3f}")
    elif len(argv) == 2 and argv[1] == "--growth":
        growth(sys.stdin)
    elif len(argv) == 1:
        targets(table(sys.stdin))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
