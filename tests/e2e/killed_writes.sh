#!/usr/bin/env bash
# Kills vx at each system call on its definition file in turn, over an old
# definition file of the same size as the new output, and checks what is left:
# the old file as it was, the complete new file, or a file that the strict
# reader (sdfdump) rejects. Never a file that reads as valid and is neither.
# Skipped (77) where strace is missing or may not trace.
# usage: killed_writes.sh VX SDFDUMP
set -u
vx=$(realpath "$1") sdfdump=$(realpath "$2")
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -f -o /dev/null true 2>/dev/null || { echo "skipped: strace may not trace here (ptrace refused)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

# The old and the new header give files of one size (the same records and
# types) that differ in their records and in their type tables.
write_header() {  # write_header BASE-TYPE ARRAY-LENGTH
  printf 'typedef %s T;\nstruct _A {\n   T a;\n   CHAR b[%s];\n};\nstruct _B {\n   struct _A x;\n   T *p;\n};\n' "$1" "$2"
}
write_header USHORT 8 > in.h
"$vx" /f:in.h >/dev/null 2>&1 && mv in.sdf old.sdf
write_header ULONG 4 > in.h
"$vx" /f:in.h >/dev/null 2>&1 && mv in.sdf new.sdf
[ -s old.sdf ] && [ -s new.sdf ] || { echo "FAIL vx did not write the two files"; exit 1; }
[ "$(stat -c %s old.sdf)" = "$(stat -c %s new.sdf)" ] || { echo "FAIL the old and the new file differ in size"; exit 1; }
cmp -s old.sdf new.sdf && { echo "FAIL the old and the new file are the same"; exit 1; }

# The system calls on the definition file in one untroubled run over the old
# file: the descriptor that the open of in.sdf gives, then the calls on it.
cp old.sdf in.sdf
strace -f -qq -o trace.txt "$vx" /f:in.h >/dev/null 2>&1
descriptor=$(sed -n 's/.*openat([^"]*"in\.sdf".* = \([0-9]*\)$/\1/p' trace.txt | head -1)
[ -n "$descriptor" ] || { echo "FAIL no open of in.sdf in the trace"; exit 1; }
mapfile -t calls < <({ echo openat; sed -n "s/^[0-9]* *\([a-z0-9_]*\)($descriptor[,)].*/\1/p" trace.txt; } | sort -u)

# Each call is killed at its every invocation in the run (when=N counts all of
# them, on any descriptor), so that every one on the definition file is met.
# outcome: old, new, rejected, or the file's fault.
kills=0 seen=""
for call in "${calls[@]}"; do
  count=$(grep -c "^[0-9]* *$call(" trace.txt)
  for ((n = 1; n <= count; n++)); do
    cp old.sdf in.sdf
    # (in a subshell that waits for it, so that the shell's report of the kill goes nowhere)
    (strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$n" "$vx" /f:in.h >/dev/null
     exit $?) 2>/dev/null
    status=$?
    if [ "$status" != 137 ]; then
      echo "FAIL $call #$n: vx was not killed (status $status)"; failed=1; continue
    fi
    kills=$((kills + 1))
    if cmp -s in.sdf old.sdf; then
      outcome=old
    elif cmp -s in.sdf new.sdf; then
      outcome=new
    elif ! "$sdfdump" in.sdf >/dev/null 2>&1; then
      outcome=rejected
    else
      outcome=accepted
      echo "FAIL killed at $call #$n: sdfdump accepts a file that is neither the old nor the new one"
      cmp in.sdf new.sdf
      failed=1
    fi
    case " $seen " in *" $outcome "*) ;; *) seen="$seen $outcome" ;; esac
  done
done
echo "calls on the definition file: ${calls[*]}; $kills runs killed; outcomes:$seen"
# A kill before the open leaves the old file, one before the last write a
# rejected file, one at the close the new file: each must have been met.
for outcome in old rejected new; do
  case " $seen " in *" $outcome "*) ;; *) echo "FAIL no kill left the $outcome file"; failed=1 ;; esac
done
exit $failed
