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

for header in "$here"/headers/*.h "$here/../sdfdump/headers/differences.h"; do compile "$header"; done

check equal.txt "$sdfdump" --check equal.sdf equal.h
check equal.json "$sdfdump" --check --json equal.sdf equal.h
check dropped.txt "$sdfdump" --check dropped.sdf dropped.h
check dropped.json "$sdfdump" --json --check dropped.sdf dropped.h
check model.txt "$sdfdump" --check differences.sdf differences.h
check model.json "$sdfdump" --check --json differences.sdf differences.h
check notcheckable.txt "$sdfdump" --check notcheckable.sdf notcheckable.h
check notcheckable.json "$sdfdump" --check --json notcheckable.sdf notcheckable.h
check notcheckable_allowed.txt "$sdfdump" --check --allow-not-checkable notcheckable.sdf notcheckable.h
# What vx did not write: a structure on one line, one whose member it cannot
# read (with its message); two names cut to one are paired in order.
check missing.txt "$sdfdump" --check missing.sdf missing.h
check missing.json "$sdfdump" --check --json missing.sdf missing.h
# A file written with a selection: checked against the selection, or against
# the whole header.
mkdir "$work/selected"
cp "$here/headers/missing.h" "$work/selected/"
(cd "$work/selected" && "$vx" /f:missing.h /s:_A /s:_B >/dev/null </dev/null)
check selection.txt "$sdfdump" --check --structs _A --structs=_B selected/missing.sdf missing.h
check selection_all.txt "$sdfdump" --check selected/missing.sdf missing.h
# A file made from a header and what it includes (a listing): a structure of
# an included file that the file lacks is missing too, with its file; an
# included file that gave the file no record is not counted.
cp -r "$here/included" "$work/"
(cd "$work/included" && "$vx" /f:listing.h >/dev/null </dev/null)
check included.txt "$sdfdump" --check included/listing.sdf included/outer.h
check included.json "$sdfdump" --check --json included/listing.sdf included/outer.h
# A header C rejects: refused with clang's errors, or checked anyway.
check broken.txt "$sdfdump" --check broken.sdf broken.h
check broken_allowed.txt "$sdfdump" --check --allow-not-checkable broken.sdf broken.h
# A header that needs another one of its directory first: the hint names it.
cp -r "$here/needs" "$work/"
check needs.txt "$sdfdump" --check equal.sdf needs/uses.h
# A #pragma pack of the header is left out: C's layout stays the packed one.
check packed.txt "$sdfdump" --check packed.sdf packed.h
# The compiler options after "--" reach clang: 8-byte pointers part from the file.
check target.txt "$sdfdump" --check equal.sdf equal.h -- -target x86_64-linux-gnu
# The header as the file of another header: nothing is where the file says.
check other_header.txt "$sdfdump" --check dropped.sdf equal.h

check missing_header.txt "$sdfdump" --check equal.sdf nosuch.h
# A header that is no regular file is refused, not waited on.
mkfifo "$work/fifo.h"
check fifo.txt timeout 60 "$sdfdump" --check equal.sdf fifo.h
check fifo_c.txt timeout 60 "$sdfdump" --c equal.sdf fifo.h
check structs_with_c.txt "$sdfdump" --c --structs _A equal.sdf equal.h
check structs_empty.txt "$sdfdump" --check --structs _A, equal.sdf equal.h
check missing_sdf.txt "$sdfdump" --check nosuch.sdf equal.h
printf 'not a definition file' >"$work/bad.sdf"
check bad_sdf.txt "$sdfdump" --check bad.sdf equal.h

# Without a vx to run, dropped members are still found, without vx's messages.
mkdir "$work/alone"
cp "$sdfdump" "$(dirname "$sdfdump")/sdfdump-clang" "$work/alone/"
check novx.txt env PATH=/usr/bin:/bin "$work/alone/sdfdump" --check dropped.sdf dropped.h

# A signal while vx runs removes the scratch directory and still ends the
# check by that signal. (SIGINT cannot be tried here: a job started in the
# background of a script ignores it.)
mkdir "$work/slow" "$work/tmp"
cp "$sdfdump" "$(dirname "$sdfdump")/sdfdump-clang" "$work/slow/"
printf '#!/bin/sh\nexec sleep 120\n' >"$work/slow/vx"
chmod +x "$work/slow/vx"
for signal in TERM HUP; do
  (cd "$work" && TMPDIR="$work/tmp" exec "$work/slow/sdfdump" --check dropped.sdf dropped.h >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 600); do
    [ -n "$(ls "$work/tmp")" ] && break
    sleep 0.1
  done
  sleep 0.2
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  expected=$((128 + $(kill -l "$signal")))
  if [ "$status" != "$expected" ] || [ -n "$(ls "$work/tmp")" ]; then
    echo "FAIL: SIG$signal during vx: status $status (expected $expected), left behind: $(ls "$work/tmp")"
    failed=1
    rm -rf "${work:?}/tmp/"*
  fi
done

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
