#!/usr/bin/env bash
# End-to-end checks that need a setting a plain case cannot give: failing
# writes, very many options, and sdfdump on damaged files.
# usage: special.sh VX SDFDUMP E2EDIR
set -u
vx=$1 sdfdump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
banner=$'VX -- Tesmark Utility 0.1\nCompiles C structure declarations into a structure definition file.'

# check NAME EXPECTED_STATUS EXPECTED_STDOUT_FILE: compares the last run's results.
check() {
  local name=$1 expected_status=$2 expected=$3
  if [ "$status" != "$expected_status" ]; then
    echo "FAIL $name: status $status, expected $expected_status"; failed=1
  fi
  if ! diff "$expected" out >/dev/null; then
    echo "FAIL $name: output differs (expected, actual)"; diff "$expected" out; failed=1
  fi
  if [ -s err ]; then echo "FAIL $name: standard error:"; cat err; failed=1; fi
}

run() { "$vx" "$@" >out 2>err </dev/null; status=$?; }

# A definition file that cannot take even the header.
: > in.h
ln -sf /dev/full in.sdf
run /f:in.h
printf '%s\nFailure writing header\n' "$banner" > expected
check "write to /dev/full" 1 expected
rm -f in.sdf

# A file-size limit is a failed write like any other: vx does not die of the
# signal it raises (reset to its default here, in case the caller ignores it).
# One that lets the header through but not the type table.
(ulimit -f 1; exec env --default-signal=XFSZ "$vx" /f:in.h >out 2>err </dev/null)
status=$?
printf '%s\nFailure writing types\n' "$banner" > expected
check "file-size limit before the type table" 1 expected

# A file-size limit met inside the structure records. Records are buffered, so
# the failures are reported when the buffer is flushed, after the messages of
# the later source lines. The first structure fits (56 + 100 + 6 * 132 = 948
# bytes), the record of the second is cut short, then the members of a
# structure whose record still fits in a fresh file are cut.
limited() { (ulimit -f "$1"; shift; exec env --default-signal=XFSZ "$vx" "$@" >out 2>err </dev/null); status=$?; }
{ echo 'struct _A {'; printf '   ULONG a%d;\n' 1 2 3 4 5 6; printf '};\nstruct _B {\n   ULONG b;\n};\nlater\n'; } > records.h
limited 1 /f:records.h
printf '%s\n..Unknown line 12: later\nFailure writing struct _B\nFailure writing types\n' "$banner" > expected
check "file-size limit inside a structure record" 1 expected
{ echo 'struct _BIG {'; printf '   ULONG m%d;\n' 1 2 3 4 5 6 7 8; echo '};'; } > members.h
limited 1 /f:members.h
printf '%s\n.Failure writing members for struct _BIG\nFailure writing types\n' "$banner" > expected
check "file-size limit inside the member records" 1 expected
# Named twice in the selection, _BIG is written twice and reported once; the
# header counts only the records stored in full.
limited 1 /s:_BIG /s:_BIG /f:members.h
check "file-size limit, one structure written twice" 1 expected
[ "$(od -An -t d4 -N 4 members.sdf | tr -d ' ')" = 0 ] \
  || { echo "FAIL file-size limit, one structure written twice: header counts a record cut short"; failed=1; }
# Named 910 times, its copies (1156 bytes each) span two flushes of the 1 MB
# buffer; it is still reported once.
mapfile -t big_selections < <(yes /s:_BIG | head -n 910)
limited 1 "${big_selections[@]}" /f:members.h
check "file-size limit, one structure written over two flushes" 1 expected

# A limit met in the second flush of the buffer: 1200 structures of 1156 bytes
# each, a limit of 1100 KB. 974 fit whole, the 975th keeps its record but not
# its members, the rest are reported unwritten, each once, in file order; the
# header counts the 974 records stored in full.
for i in $(seq 1 1200); do
  echo "struct S$i {"; printf '   ULONG m%d;\n' 1 2 3 4 5 6 7 8; echo '};'
done > many.h
limited 1100 /f:many.h
{ printf '%s\n' "$banner"; printf '%.0s.' $(seq 1 1200); echo 'Failure writing members for struct S975'
  for i in $(seq 976 1200); do echo "Failure writing struct S$i"; done; echo 'Failure writing types'; } > expected
check "file-size limit in a later flush" 1 expected
[ "$(stat -c %s many.sdf)" = $((1100 * 1024)) ] || { echo "FAIL file-size limit in a later flush: size $(stat -c %s many.sdf)"; failed=1; }
[ "$(od -An -t d4 -N 4 many.sdf | tr -d ' ')" = 974 ] \
  || { echo "FAIL file-size limit in a later flush: header does not count the records stored in full"; failed=1; }

# An old definition file is emptied when it opens: whatever it held, longer or
# shorter, the file ends as a fresh one does, also when a write fails on the way.
yes x | head -c $((2048 * 1024)) > many.sdf
limited 1100 /f:many.h
check "file-size limit in a later flush, over a longer old file" 1 expected
[ "$(stat -c %s many.sdf)" = $((1100 * 1024)) ] \
  || { echo "FAIL file-size limit over a longer old file: size $(stat -c %s many.sdf)"; failed=1; }
yes x | head -c 5000 > in.sdf
# (standard output goes through a pipe, which no file-size limit holds back)
(ulimit -f 0; exec env --default-signal=XFSZ "$vx" /f:in.h 2>err </dev/null) | cat > out
status=${PIPESTATUS[0]}
printf '%s\nFailure writing header\n' "$banner" > expected
check "file-size limit before the header, over an old file" 1 expected
[ -s in.sdf ] && { echo "FAIL file-size limit before the header: old bytes left in the file"; failed=1; }
rm -f records.sdf
run /f:records.h
cp records.sdf fresh.sdf
printf '%s\n..Unknown line 12: later\n' "$banner" > expected
for old in 100000 10; do
  yes x | head -c "$old" > records.sdf
  run /f:records.h
  check "over an old file of $old bytes" 0 expected
  cmp -s records.sdf fresh.sdf || { echo "FAIL over an old file of $old bytes: not the file of a fresh run"; failed=1; }
done
# A source that is its own definition file is emptied when the definition file
# opens, before it is read: the file is that of an empty source.
printf 'struct _A {\n   ULONG a;\n};\n' > self.sdf
run /f:self.sdf
printf '%s\n' "$banner" > expected
check "source that is its own definition file" 0 expected
[ "$(stat -c %s self.sdf)" = 2432 ] || { echo "FAIL source that is its own definition file: size $(stat -c %s self.sdf)"; failed=1; }

# 9999 selection names fill the structure table; one more is refused before any file is touched.
rm -f in.sdf
mapfile -t selections < <(seq -f '/s:S%g' 1 9999)
run "${selections[@]}" /f:in.h
printf '%s\n' "$banner" > expected
check "9999 selections" 0 expected
rm -f in.sdf
run "${selections[@]}" /s:ONE_TOO_MANY /f:in.h
printf '%s\nToo many structure names\n' "$banner" > expected
check "10000 selections" 1 expected
[ -e in.sdf ] && { echo "FAIL 10000 selections: a definition file was created"; failed=1; }

# sdfdump: a valid file round-trips, as text and as JSON; damaged files are rejected.
run /f:in.h
size=$(stat -c %s in.sdf)
[ "$size" = 2432 ] || { echo "FAIL empty source: file of $size bytes"; failed=1; }
"$sdfdump" in.sdf > dump.txt || { echo "FAIL sdfdump rejects a valid file"; failed=1; }
grep -q '^numTypes 21$' dump.txt || { echo "FAIL sdfdump text lacks the type count"; failed=1; }
"$sdfdump" --json in.sdf | python3 -c 'import json,sys; d=json.load(sys.stdin); assert d["numTypes"]==21 and len(d["types"])==21 and d["types"][19]["size"]==8' \
  || { echo "FAIL sdfdump --json"; failed=1; }

# damaged NAME: writes a copy of in.sdf changed by the given command, expects rejection.
damaged() {
  local name=$1; shift
  cp in.sdf bad.sdf
  "$@"
  if "$sdfdump" bad.sdf >/dev/null 2>bad.err; then
    echo "FAIL sdfdump accepts a file with $name"; failed=1
  elif [ ! -s bad.err ]; then
    echo "FAIL sdfdump rejects a file with $name without saying why"; failed=1
  fi
}
poke() { printf "$2" | dd of=bad.sdf bs=1 seek="$1" conv=notrunc status=none; }
damaged "a truncated type table" truncate -s 2431 bad.sdf
damaged "a byte too many" truncate -s 2433 bad.sdf
damaged "a header shorter than 56 bytes" truncate -s 40 bad.sdf
damaged "a non-zero reserved header byte" poke 10 '\001'
damaged "a wrong type count" poke 4 '\026'
damaged "a type name without NUL" poke 56 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'
damaged "a byte after the NUL of a name" poke 62 'x'
damaged "a non-zero reserved type byte" poke $((56 + 80)) '\001'
damaged "a non-zero closing record" poke $((2432 - 1)) '\001'
damaged "a structure count beyond the file" poke 0 '\001'

exit $failed
