#!/usr/bin/env bash
# End-to-end checks of `sdfdump --check`: vx compiles each header of headers/
# (and the model's differences of ../sdfdump/headers/differences.h), and the
# check's standard output, standard error and exit status are compared with
# expected/NAME, as in ../sdfdump/outputs.sh.
#
# usage: check.sh VX SDFDUMP CHECKDIR [--update]
set -u
vx=$1 sdfdump=$2 here=$3 update=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expected=$here/expected
. "$(dirname "$0")/../results.sh"

# compile HEADER: vx compiles the header in the work directory.
compile() {
  cp "$1" "$work/"
  (cd "$work" && "$vx" "/f:$(basename "$1")" >/dev/null </dev/null) || { echo "FAIL: vx on $1"; failed=1; }
}

# check NAME COMMAND...: runs the command in the work directory and compares its results with expected/NAME.
check() {
  local name=$1
  shift
  (cd "$work" && "$@" >out 2>err </dev/null; echo $? >status)
  results >"$work/result"
  compare "$name" "$*"
}

for header in "$here"/headers/*.h "$here/../sdfdump/headers/differences.h"; do compile "$header"; done

check equal.txt "$sdfdump" --check equal.sdf equal.h
check equal.json "$sdfdump" --check --json equal.sdf equal.h
check dropped.txt "$sdfdump" --check dropped.sdf dropped.h
check dropped.json "$sdfdump" --json --check dropped.sdf dropped.h
check model.txt "$sdfdump" --check differences.sdf differences.h
check model.json "$sdfdump" --check --json differences.sdf differences.h
check notcheckable.txt "$sdfdump" --check notcheckable.sdf notcheckable.h
check notcheckable.json "$sdfdump" --check --json notcheckable.sdf notcheckable.h
# A #pragma pack of the header is left out: C's layout stays the packed one.
check packed.txt "$sdfdump" --check packed.sdf packed.h
# The compiler options after "--" reach clang: 8-byte pointers part from the file.
check target.txt "$sdfdump" --check equal.sdf equal.h -- -target x86_64-linux-gnu
# The header as the file of another header: nothing is where the file says.
check other_header.txt "$sdfdump" --check dropped.sdf equal.h

check missing_header.txt "$sdfdump" --check equal.sdf nosuch.h
check missing_sdf.txt "$sdfdump" --check nosuch.sdf equal.h
printf 'not a definition file' >"$work/bad.sdf"
check bad_sdf.txt "$sdfdump" --check bad.sdf equal.h

# Without a vx to run, dropped members are still found, without vx's messages.
mkdir "$work/alone"
cp "$sdfdump" "$work/alone/sdfdump"
check novx.txt env PATH=/usr/bin:/bin "$work/alone/sdfdump" --check dropped.sdf dropped.h

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
