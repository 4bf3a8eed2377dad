#!/usr/bin/env bash
# Confirms vx's layouts of a header with the C compiler: vx compiles the header,
# `sdfdump --c` writes the checks, and clang compiles the prelude, the header and
# the checks for a 32-bit target under #pragma pack(1).
#
# Without EXPECTED, no assertion may fail. With EXPECTED (a file of assertion
# texts, one per line, sorted), exactly those assertions must fail: the known
# differences between vx's layout model and C. Any other compiler error fails.
# Exits 77 (skipped) when clang is not installed.
#
# With --with-header, `sdfdump --c` is given the header and takes the names from it.
#
# usage: c_check.sh [--with-header] VX SDFDUMP PRELUDE HEADER [EXPECTED]
set -u
with_header=
if [ "$1" = --with-header ]; then with_header=1; shift; fi
vx=$1 sdfdump=$2 prelude=$3 header=$4 expected=${5:-}
command -v clang >/dev/null || { echo "clang is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$header")
cp "$header" "$work/$name"
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

"$vx" "/f:$name" >vx.out </dev/null || fail "vx ended with status $?: $(cat vx.out)"
sdf=${name%%.*}.sdf
"$sdfdump" --c --layout packed "$sdf" ${with_header:+"$name"} >checks.c || fail "sdfdump --c ended with status $?"
records=$("$sdfdump" "$sdf" | grep -c '^struct ')
[ "$records" -gt 0 ] || fail "vx wrote no structure record for $name"
asserts=$(grep -c '^_Static_assert(sizeof(' checks.c)
echo "$name: $records structure records, $asserts with size checks, $(grep -c '^_Static_assert' checks.c) assertions"

printf '#pragma pack(1)\n#include "%s"\n#include "%s"\n#include "checks.c"\n' "$prelude" "$name" >all.c
clang -target i686-linux-gnu -fsyntax-only -Wno-pragma-pack all.c >clang.out 2>&1
grep 'error: ' clang.out | grep -v 'error: static_assert failed' >other.txt
if [ -s other.txt ]; then cat clang.out; fail "clang reports errors other than failed assertions"; fi
sed -n 's/.*error: static_assert failed.* "\(.*\)"$/\1/p' clang.out | LC_ALL=C sort >failed.txt

if [ -z "$expected" ]; then
  if [ -s failed.txt ]; then cat clang.out; fail "failed assertions on $name"; fi
elif ! diff "$expected" failed.txt; then
  fail "the failed assertions differ from $(basename "$expected") (expected, actual)"
fi
echo "PASS"
