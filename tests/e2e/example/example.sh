#!/usr/bin/env bash
# The README's example (scripts/run-example.sh) on the built programs: each
# line of its output starts on its own line, vx's progress dots ending theirs,
# and it shows vx's status and the dump of the file.
# usage: example.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
output=$(bash "$source_dir/scripts/run-example.sh" --build-dir "$build_dir" 2>&1)
status=$?
failed=0
fail() { echo "FAIL $*"; failed=1; }
[ "$status" = 0 ] || fail "run-example.sh ended with status $status"
grep -qx 'vx exit status: 0' <<<"$output" || fail "no line 'vx exit status: 0' of its own"
grep -qx '\.*' <<<"$output" || fail "no line of vx's progress dots alone"
grep -q '^numStructs 8$' <<<"$output" || fail "no dump of the definition file"
[ "$failed" = 0 ] || { echo "$output" | head -8; exit 1; }
echo PASS
