#!/usr/bin/env bash
# sdfdump on a large valid file under a bound of its address space (ulimit -v):
# the modes of one file write their output as they go and finish; the modes
# that must hold two files whole may run out of memory, and then say so with
# the mode's status for trouble, never abort. Skipped in a sanitizer build,
# whose runtime reserves far more address space than any bound here.
#
# usage: memory.sh SDFDUMP TOOLSDIR [--sanitized]
set -u
sdfdump=$1 tools=$2
[ "${3:-}" = --sanitized ] && { echo "SKIP: a sanitizer build"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
cd "$work" || exit 1

# 500,000 types: 54 MB, which sdfdump reads into about 100 MB; a second file
# of one type more, for the diff.
python3 "$tools/many_types.py" big.sdf 500000
python3 "$tools/many_types.py" big2.sdf 500001
printf '\001\000\000\000' >data.bin
bound=300000  # KiB

# run WANT DONE TROUBLE ARGS...: sdfdump ARGS under the bound; WANT is
# "finishes" (status DONE with some output), "runs-out" (status TROUBLE with a
# message that memory ran out) or "may-run-out" (either).
run() {
  local want=$1 done=$2 trouble=$3
  shift 3
  (ulimit -v "$bound" && exec "$sdfdump" "$@" >out 2>err)
  local status=$?
  local said
  said=$(head -c 200 err)
  if [ "$want" = runs-out ] && [ "$status" = "$done" ]; then
    echo "FAIL sdfdump $*: status $status, though it cannot have had the memory"; failed=1
  elif [ "$status" = "$done" ] && [ ! -s out ]; then
    echo "FAIL sdfdump $*: status $status without output"; failed=1
  elif [ "$status" = "$done" ]; then
    return
  elif [ "$want" != finishes ] && [ "$status" = "$trouble" ] && [[ $said == *": out of memory"* ]]; then
    return
  else
    echo "FAIL sdfdump $*: status $status ($said)"; failed=1
  fi
}

run finishes 0 1 big.sdf
run finishes 0 1 --json big.sdf
run finishes 0 1 --types big.sdf
run finishes 0 1 --types --json big.sdf
run finishes 0 1 --struct _S big.sdf
run finishes 0 1 --html big.sdf
run finishes 0 1 --c big.sdf
run finishes 0 2 --decode _S big.sdf data.bin
run may-run-out 1 2 --diff big.sdf big2.sdf
run may-run-out 1 2 --diff --json big.sdf big2.sdf
run may-run-out 1 2 --html --diff big.sdf big2.sdf
# Under a bound that holds one file but not two, the diff says so.
bound=150000
run runs-out 1 2 --diff big.sdf big2.sdf
run runs-out 1 2 --html --diff big.sdf big2.sdf

[ "$failed" = 0 ] && echo PASS
exit "$failed"
