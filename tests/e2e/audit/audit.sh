#!/usr/bin/env bash
# End-to-end checks of scripts/audit.py: on a header vx compiles itself (some
# of its records laid out by vx's own model, one in an include vx does not
# follow) the table, the differences by cause, and --assert on a check that
# calls every structure equal; on a plain header the whole path in each layout
# mode (vx-listing, vx, sdfdump --check) with every structure matched, equal
# and confirmed (anonymous members, made names, names that cut alike, a nested
# record named like a tag); and wrong arguments. Standard output, standard
# error and exit status are compared with expected/NAME. Skipped (77) where
# clang is missing.
#
# usage: audit.sh BUILD_DIR AUDIT_SCRIPT AUDIT_DIR [--update]
set -u
build=$(cd "$1" && pwd) audit=$(realpath "$2") here=$(cd "$3" && pwd) update=${4:-}
command -v clang >/dev/null || { echo "SKIP: no clang"; exit 77; }
export COLUMNS=80  # argparse wraps its usage at the terminal's width
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expected=$here/expected
. "$(dirname "$0")/../results.sh"

cp "$here"/headers/*.h "$work/"
(cd "$work" && "$build/vx" /f:audit.h >/dev/null </dev/null) || { echo "FAIL: vx on audit.h"; failed=1; }

# float of 8 bytes and `long long` read as a long differ, the included record is
# missing, the cut long name and the nested union still match.
check audit.txt bash -c "python3 '$audit' --layout packed --sdfdump '$build/sdfdump' audit.h audit.sdf \
  --details details.md && cat details.md"
# A check that calls every structure equal: the audit refutes those clang lays out otherwise.
"$build/sdfdump" --check --layout packed --json "$work/audit.sdf" "$work/audit.h" -- -target i686-linux-gnu |
  python3 -c 'import json, sys
check = json.load(sys.stdin)
for entry in check["structures"]:
    entry["result"] = "equal"
json.dump(check, sys.stdout)' >"$work/all_equal.json"
check assert.txt python3 "$audit" --layout packed --sdfdump "$build/sdfdump" --check all_equal.json --assert \
  audit.h audit.sdf
for layout in packed abi; do
  (cd "$work" && mkdir -p "$layout" && cd "$layout" &&
    "$build/vx-listing" --layout "$layout" --target i686-linux-gnu ../pipeline.h -o x.lst 2>/dev/null &&
    "$build/vx" /f:x.lst >/dev/null </dev/null) || { echo "FAIL: the path on pipeline.h, $layout"; failed=1; }
  check "pipeline_$layout.txt" python3 "$audit" --layout "$layout" --sdfdump "$build/sdfdump" --listing "$layout/x.lst" \
    --assert pipeline.h "$layout/x.sdf"
done
check no_file.txt python3 "$audit" audit.h
check missing_sdf.txt python3 "$audit" --sdfdump "$build/sdfdump" audit.h nosuch.sdf

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
