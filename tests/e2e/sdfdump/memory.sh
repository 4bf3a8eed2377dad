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

# 500,000 types: 54 MB, which sdfdump reads into about 170 MB.
python3 "$tools/many_types.py" big.sdf 500000
cp big.sdf big2.sdf
printf '\001\000\000\000' >data.bin
bound=300000  # KiB

# run WANT ARGS...: sdfdump ARGS under the bound; WANT is "finishes" (status 0)
# or "may-run-out" (status 0, or the mode's status for trouble with a message).
run() {
  local want=$1 trouble=$2
  shift 2
  (ulimit -v "$bound" && exec "$sdfdump" "$@" >out 2>err)
  local status=$?
  local said
  said=$(head -c 200 err)
  if [ "$status" = 0 ] && [ ! -s out ]; then
    echo "FAIL sdfdump $*: status 0 without output"; failed=1
  elif [ "$status" = 0 ]; then
    return
  elif [ "$want" = may-run-out ] && [ "$status" = "$trouble" ] && [[ $said == *": out of memory"* ]]; then
    return
  else
    echo "FAIL sdfdump $*: status $status ($said)"; failed=1
  fi
}

run finishes 1 big.sdf
run finishes 1 --json big.sdf
run finishes 1 --types big.sdf
run finishes 1 --types --json big.sdf
run finishes 1 --struct _S big.sdf
run finishes 1 --html big.sdf
run finishes 1 --c big.sdf
run finishes 2 --decode _S big.sdf data.bin
run may-run-out 2 --diff big.sdf big2.sdf
run may-run-out 2 --diff --json big.sdf big2.sdf
run may-run-out 2 --html --diff big.sdf big2.sdf

[ "$failed" = 0 ] && echo PASS
exit "$failed"
