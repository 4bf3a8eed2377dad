#!/usr/bin/env bash
# Figures of the real-header path on the headers of mingw-w64-i686-dev:
#
# 1. windows.h: vx-listing makes its listing (target i686-w64-mingw32), vx
#    compiles it, and `sdfdump --check --json` compares every structure with
#    clang's record layout of windows.h itself. Prints the counts of the check, the share of equal
#    structures, vx's message lines and the time the check takes.
# 2. every raw header of the package (/usr/share/mingw-w64/include/*.h), once
#    through vx-listing and vx, once through vx alone: counts the runs that vx
#    ends early (status 1), those of them that stop at a comment, and the
#    headers the preprocessor refuses (an #error for another target or
#    language, a missing companion header).
#
# usage: scripts/real-headers.sh [--build DIR] [--work DIR] [--jobs N] [--windows-only] [--assert]
#   --build DIR     the build tree with vx, sdfdump and vx-listing (default build/, built when missing)
#   --work DIR      where listings, definition files and results are kept (default: a temporary directory)
#   --jobs N        headers run at the same time (default 4)
#   --windows-only  only part 1
#   --assert        exit 1 when a target is missed: less than 99 % of the windows.h
#                   structures equal, or a raw header that vx ends at a comment
# Exits 77 when the mingw-w64 headers are not installed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
include=/usr/share/mingw-w64/include
target=i686-w64-mingw32
build=$repo/build work="" jobs=4 windows_only=0 assert=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --work) work=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --windows-only) windows_only=1; shift ;;
    --assert) assert=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--work DIR] [--jobs N] [--windows-only] [--assert]" >&2; exit 2 ;;
  esac
done
[ -f "$include/windows.h" ] || { echo "$include/windows.h is missing: install mingw-w64-i686-dev"; exit 77; }
if [ ! -x "$build/vx" ] || [ ! -x "$build/sdfdump" ] || [ ! -x "$build/vx-listing" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" -j 4 >/dev/null
fi
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
export build target work
missed=0

# windows_figures: the listing, vx, the check, and the figures of the check.
windows_figures() {
  local dir=$work/windows
  mkdir -p "$dir"
  cd "$dir"
  local begin start end listed status=0
  begin=$(date +%s.%N)
  "$build/vx-listing" --target "$target" "$include/windows.h" -o windows.lst 2>listing.err ||
    { cat listing.err >&2; echo "vx-listing failed on windows.h" >&2; exit 1; }
  listed=$(date +%s.%N)
  "$build/vx" /f:windows.lst >vx.out </dev/null || { tail -5 vx.out >&2; echo "vx failed on the windows.h listing" >&2; exit 1; }
  start=$(date +%s.%N)
  "$build/sdfdump" --check --json windows.sdf "$include/windows.h" -- -target "$target" >check.json 2>check.err || status=$?
  end=$(date +%s.%N)
  [ "$status" -le 1 ] || { cat check.err >&2; echo "sdfdump --check failed with status $status" >&2; exit 1; }
  python3 - "$begin" "$listed" "$start" "$end" "$status" "$assert" <<'EOF' || missed=1
import json, sys
begin, listed, start, end = (float(value) for value in sys.argv[1:5])
status, assert_targets = sys.argv[5], sys.argv[6] == "1"
counts = json.load(open("check.json"))["counts"]
lines = open("vx.out").read().count("\n")
total = sum(value for key, value in counts.items() if key != "total") if "total" not in counts else counts["total"]
print("windows.h listing: %d lines; vx: %d output lines" % (open("windows.lst").read().count("\n"), lines))
print("check: " + ", ".join("%s %d" % (key, value) for key, value in counts.items()))
print("equal: %d of %d structures (%.1f %%)" % (counts.get("equal", 0), total, 100.0 * counts.get("equal", 0) / total))
print("listing time: %.1f s; check time: %.1f s, exit status %s" % (listed - begin, end - start, status))
if assert_targets and counts.get("equal", 0) < 0.99 * total:
    print("MISSED: less than 99 % of the structures are equal")
    sys.exit(1)
EOF
}

# one_header HEADER: one raw header through the listing path and vx, then
# through vx alone; prints "name listing-status vx-status comment-stop
# raw-vx-status raw-comment-stop".
one_header() {
  local header=$1 name dir listing_status vx_status=- comment=0 raw_status raw_comment=0
  name=$(basename "$header" .h)
  dir=$work/raw/$name
  mkdir -p "$dir"
  cd "$dir"
  "$build/vx-listing" --target "$target" "$header" -o listing.lst >/dev/null 2>listing.err && listing_status=0 || listing_status=$?
  if [ "$listing_status" = 0 ]; then
    "$build/vx" /f:listing.lst >vx.out </dev/null && vx_status=0 || vx_status=$?
    comment=$(stopped_at_comment vx.out listing.lst)
  fi
  cp "$header" raw.h
  "$build/vx" /f:raw.h >raw.out </dev/null && raw_status=0 || raw_status=$?
  raw_comment=$(stopped_at_comment raw.out raw.h)
  echo "$name $listing_status $vx_status $comment $raw_status $raw_comment"
}

# stopped_at_comment OUTPUT SOURCE: 1 when vx's run ended with "1 Missing ;"
# at a comment: the text of the message, or the line of SOURCE it names,
# holds a comment mark; else 0.
stopped_at_comment() {
  local message line
  message=$(grep -E '^\.*1 Missing ; on line [0-9]+:' "$1" | tail -1)
  [ -n "$message" ] || { echo 0; return; }
  line=$(printf '%s\n' "$message" | sed 's/^\.*1 Missing ; on line \([0-9]*\):.*/\1/')
  if { printf '%s\n' "${message#*: }"; sed -n "${line}p" "$2"; } | grep -qE '/\*|\*/|//|^[[:space:]]*\*'; then
    echo 1
  else
    echo 0
  fi
}
export -f one_header stopped_at_comment
export include

# raw_figures: every raw header, then the counts.
raw_figures() {
  ls "$include"/*.h | xargs -P "$jobs" -I{} bash -c 'one_header "$1"' _ {} >"$work/raw.txt"
  awk '
    { total++ }
    $2 != 0 { refused++ }
    $2 == 0 && $3 != 0 { stopped++; if ($4) comment++ }
    $5 != 0 { raw_stopped++; if ($6) raw_comment++ }
    END {
      printf "raw headers: %d\n", total
      printf "through vx-listing and vx: %d refused by the preprocessor, %d ended early by vx, %d of them at a comment\n", refused, stopped, comment
      printf "through vx alone: %d ended early, %d of them at a comment\n", raw_stopped, raw_comment
    }' "$work/raw.txt"
  awk '$2 == 0 && $3 != 0 { print "  ended early after the listing: " $1 }' "$work/raw.txt"
  if [ "$assert" = 1 ] && awk '$2 == 0 && $4 == 1 { found = 1 } END { exit !found }' "$work/raw.txt"; then
    echo "MISSED: vx ends a listing at a comment"
    missed=1
  fi
}

windows_figures
[ "$windows_only" = 1 ] || raw_figures
[ "$assert" = 0 ] || exit "$missed"
