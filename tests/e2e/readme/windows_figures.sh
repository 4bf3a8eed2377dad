#!/usr/bin/env bash
# The README's counts of windows.h's structures are this build's: its table
# "The figures of windows.h" gives each count with what it counts, and the
# counts of a run agree (the records of vx's file through vx-header, the same
# once per name, the records vx reads out of the preprocessed text). Skipped
# without mingw-w64-i686-dev or clang.
# usage: windows_figures.sh README BUILD_DIR
set -u
readme=$(realpath "$1") build=$(realpath "$2")
header=/usr/share/mingw-w64/include/windows.h
[ -f "$header" ] && command -v clang >/dev/null || { echo "windows.h or clang is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
# 2769 as the README writes it: 2,769.
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

cd "$work" || exit 1
"$build/vx-header" --target i686-w64-mingw32 "$header" -o windows.sdf --json -q >summary.json 2>/dev/null
records=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["summary"]["structures"])' summary.json)
names=$("$build/sdfdump" windows.sdf | sed -n 's/^struct "\([^"]*\)".*/\1/p' | sort -u | wc -l)
clang -E -P -target i686-w64-mingw32 -x c "$header" -o windows.i 2>/dev/null
"$build/vx" /f:windows.i >/dev/null
preprocessed=$("$build/sdfdump" windows.sdf | sed -n 's/^numStructs //p')

table=$(sed -n '/^#### The figures of windows.h$/,/^Measured/p' "$readme")
[ -n "$table" ] || fail "the README has no section 'The figures of windows.h'"
while IFS='|' read -r count meaning; do
  row=$(grep -F "| $(grouped "$count") |" <<<"$table")
  [ -n "$row" ] || fail "the README's figures of windows.h lack $count ($meaning)"
  grep -q "$meaning" <<<"$row" || fail "the README's row of $count does not say it counts $meaning: $row"
done <<EOF
$records|structure records of vx's file made from vx-listing
$names|once per name
$preprocessed|preprocessed text
EOF
[ "$failed" = 0 ] && echo PASS
exit "$failed"
