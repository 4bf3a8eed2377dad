#!/usr/bin/env bash
# The figures of the corpus out of a made-up work directory (report/work: the
# files the steps leave per header): a structure counted once per family with
# its worst result, mingw without the structures of windows.h, vx's message
# lines, a missing and a not-checkable structure, a header without a listing,
# a header whose run left no result,
# a structure the audit finds wrong, the worst offenders grouped by cause, the
# audit's sizes per family, and --assert failing on each missed target.
# usage: report.sh REPO
set -euo pipefail
repo=$(cd "$1" && pwd)
here=$repo/tests/e2e/corpus/report
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/work/." "$work"
# The runs of the steps, one line per header: family, header, directory, then
# status and seconds of clang, the listing, vx and the check.
while read -r family header dir statuses; do
  echo "$family i686-linux-gnu - $header $work/$dir" >>"$work/jobs.txt"
  printf '%s\t%s\t%s\t%s\n' "$family" "$header" "$work/$dir" "$(echo "$statuses" | tr ' ' '\t')" >>"$work/results.tsv"
done <<'RUNS'
windows /inc/windows.h windows/1-windows 0 0.2 0 0.3 1 0.01 1 0.3
mingw /inc/first.h mingw/2-first 0 0.1 0 0.2 0 0.01 1 0.1
mingw /inc/second.h mingw/3-second 0 0.1 0 0.1 0 0.01 1 0.1
linux /usr/include/linux/listed.h linux/4-listed 0 0.05 0 0.05 0 0.01 0 0.05
linux /usr/include/linux/refused.h linux/5-refused 0 0.05 1 0.02 - - - -
RUNS
# A header whose run ended before it printed its line of results.
echo "linux i686-linux-gnu - /usr/include/linux/lost.h $work/linux/6-lost" >>"$work/jobs.txt"
status=0
python3 "$repo/scripts/corpus-report.py" --work "$work" --corpus "$here/corpus" --targets "$here/targets.txt" \
  --seconds 2 --jobs 2 --json "$work/summary.json" --offenders "$work/offenders.md" --assert \
  >"$work/stdout" || status=$?
sed "s|$work|WORK|g" "$work/stdout" | diff -u "$here/report.expected" -
diff -u "$here/offenders.expected" "$work/offenders.md"
# The audit's sizes: a C name counted once per family, mingw without windows.h's,
# the check's findings summed, a header audited before the sizes were.
diff -u "$here/audit.expected" "$work/audit.md"
[ "$status" = 1 ] || { echo "exit status $status with targets missed, expected 1"; exit 1; }
