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

check equal.txt "$sdfdump" --check --layout packed equal.sdf equal.h
check equal.json "$sdfdump" --check --layout packed --json equal.sdf equal.h
check dropped.txt "$sdfdump" --check --layout packed dropped.sdf dropped.h
check dropped.json "$sdfdump" --json --check --layout packed dropped.sdf dropped.h
check model.txt "$sdfdump" --check --layout packed differences.sdf differences.h
check model.json "$sdfdump" --check --layout packed --json differences.sdf differences.h
check notcheckable.txt "$sdfdump" --check --layout packed notcheckable.sdf notcheckable.h
check notcheckable.json "$sdfdump" --check --layout packed --json notcheckable.sdf notcheckable.h
check notcheckable_allowed.txt "$sdfdump" --check --layout packed --allow-not-checkable notcheckable.sdf notcheckable.h
# What vx did not write: a structure on one line, one whose member it cannot
# read (with its message); two names cut to one are paired in order.
check missing.txt "$sdfdump" --check --layout packed missing.sdf missing.h
check missing.json "$sdfdump" --check --layout packed --json missing.sdf missing.h
# A file written with a selection: checked against the selection, or against
# the whole header.
mkdir "$work/selected"
cp "$here/headers/missing.h" "$work/selected/"
(cd "$work/selected" && "$vx" /f:missing.h /s:_A /s:_B >/dev/null </dev/null)
check selection.txt "$sdfdump" --check --layout packed --structs _A --structs=_B selected/missing.sdf missing.h
check selection_all.txt "$sdfdump" --check --layout packed selected/missing.sdf missing.h
# A file made from a header and what it includes (a listing): a structure of
# an included file that the file lacks is missing too, with its file; an
# included file that gave the file no record is not counted.
cp -r "$here/included" "$work/"
(cd "$work/included" && "$vx" /f:listing.h >/dev/null </dev/null)
check included.txt "$sdfdump" --check --layout packed included/listing.sdf included/outer.h
check included.json "$sdfdump" --check --layout packed --json included/listing.sdf included/outer.h
# A header C rejects: refused with clang's errors, or checked anyway.
check broken.txt "$sdfdump" --check --layout packed broken.sdf broken.h
check broken_allowed.txt "$sdfdump" --check --layout packed --allow-not-checkable broken.sdf broken.h
# A header that needs another one of its directory first: the hint names it.
cp -r "$here/needs" "$work/"
check needs.txt "$sdfdump" --check --layout packed equal.sdf needs/uses.h
# A #pragma pack of the header is left out: C's layout stays the packed one.
check packed.txt "$sdfdump" --check --layout packed packed.sdf packed.h
# The compiler options after "--" reach clang: 8-byte pointers part from the file.
check target.txt "$sdfdump" --check --layout packed equal.sdf equal.h -- -target x86_64-linux-gnu
# The header as the file of another header: nothing is where the file says.
check other_header.txt "$sdfdump" --check --layout packed dropped.sdf equal.h

check missing_header.txt "$sdfdump" --check --layout packed equal.sdf nosuch.h
# A header that is no regular file is refused, not waited on.
mkfifo "$work/fifo.h"
check fifo.txt timeout 60 "$sdfdump" --check --layout packed equal.sdf fifo.h
check fifo_c.txt timeout 60 "$sdfdump" --c --layout packed equal.sdf fifo.h
check structs_with_c.txt "$sdfdump" --c --layout packed --structs _A equal.sdf equal.h
check structs_empty.txt "$sdfdump" --check --layout packed --structs _A, equal.sdf equal.h
check missing_sdf.txt "$sdfdump" --check --layout packed nosuch.sdf equal.h
printf 'not a definition file' >"$work/bad.sdf"
check bad_sdf.txt "$sdfdump" --check --layout packed bad.sdf equal.h

# The abi layout, compared with the header as it is for the target: the file
# is what vx writes from the abi listing's text (abi/NAME.lst, written here by
# hand), the header the one it stands for. One case a line: the expected
# file, the listing, the header, the layout, then the compiler options.
mkdir "$work/abi"
cp "$here"/abi/* "$work/abi/"
for listing in "$work"/abi/*.lst; do
  (cd "$work/abi" && "$vx" "/f:$(basename "$listing")" >/dev/null </dev/null) || { echo "FAIL: vx on $listing"; failed=1; }
done
mingw="-target i686-w64-mingw32"
while read -r name listing header layout options; do
  # shellcheck disable=SC2086
  check "abi_$name.txt" "$sdfdump" --check --layout "$layout" "abi/$listing.sdf" "abi/$header" -- $options
done <<CASES
padding          padding           padding.h     abi
wrong            wrong             wrong.h       abi
bits_linux       bits_linux        bits.h        abi
bits_mingw       bits_mingw        bits.h        abi    $mingw
long_double      longdouble        longdouble.h  abi
long_double_ms   longdouble        longdouble.h  abi    $mingw
long_double_pk   longdouble        longdouble.h  packed
names            names             names.h       abi
zero_width       zerowidth_linux   zerowidth.h   abi
zero_width_ms    zerowidth_mingw   zerowidth.h   abi    $mingw
extern           extern            extern.h      abi
empty_union      emptyunion_linux  emptyunion.h  abi
empty_union_ms   emptyunion_mingw  emptyunion.h  abi    $mingw
empty_union_byte emptyunion_bytes  emptyunion.h  abi    $mingw
prerequisite     uses              uses.h        abi    -include abi/prereq.h
prerequisite_pk  uses_packed       uses.h        packed -include abi/prereq.h
proc_mem         procmem           procmem.h     abi
proc_mem_pk      procmem           procmem.h     packed
64_bits          padding           padding.h     abi    -target x86_64-linux-gnu
holder_pk        holder_packed     holder.h      packed
CASES
check abi_padding.json "$sdfdump" --check --json abi/padding.sdf abi/padding.h
check abi_64_bits_c.txt "$sdfdump" --c abi/padding.sdf abi/padding.h -- -target x86_64-linux-gnu
# The C checks of the abi layout compile after the header as it is: a record
# the listing named has no C name, a member a later macro renames is checked
# with the macro set aside, padding is left out.
check abi_checks.c "$sdfdump" --c abi/checks.sdf abi/checks.h
if command -v clang >/dev/null; then
  for target in i686-linux-gnu i686-w64-mingw32; do
    (cd "$work" && "$sdfdump" --c abi/checks.sdf abi/checks.h -- -target "$target" >checks.c &&
      clang -target "$target" -fsyntax-only -include abi/checks.h checks.c) ||
      { echo "FAIL: the C checks of abi/checks.h do not compile for $target"; failed=1; }
  done
fi

# Without a vx to run, dropped members are still found, without vx's messages.
mkdir "$work/alone"
cp "$sdfdump" "$(dirname "$sdfdump")/sdfdump-clang" "$work/alone/"
check novx.txt env PATH=/usr/bin:/bin "$work/alone/sdfdump" --check --layout packed dropped.sdf dropped.h

# A signal while vx runs removes the scratch directory and still ends the
# check by that signal. (SIGINT cannot be tried here: a job started in the
# background of a script ignores it.)
mkdir "$work/slow" "$work/tmp"
cp "$sdfdump" "$(dirname "$sdfdump")/sdfdump-clang" "$work/slow/"
printf '#!/bin/sh\nexec sleep 120\n' >"$work/slow/vx"
chmod +x "$work/slow/vx"
for signal in TERM HUP; do
  (cd "$work" && TMPDIR="$work/tmp" exec "$work/slow/sdfdump" --check --layout packed dropped.sdf dropped.h >/dev/null 2>&1) &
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
