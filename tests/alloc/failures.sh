#!/usr/bin/env bash
# Makes every allocation of a vx run fail in turn (the k-th of the run, for
# every k) and checks that no run aborts or dies of a signal: each one either
# completes with exactly the normal output and definition file, or prints its
# message and ends with status 1 (2 when a file could not be opened).
# usage: failures.sh VX ALLOCATOR_SHIM DIR [--sanitized]
#   DIR holds the fixtures; --sanitized skips the test (status 77): a
#   sanitizer's runtime must be loaded first and keeps its own allocator.
set -u
vx=$1 shim=$2 dir=$3
[ "${4:-}" = --sanitized ] && { echo "skipped: the sanitizer runtime replaces the allocator"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$dir"/*.h .
failed=0

# run K ARGS...: vx with the K-th allocation failing (0: none), into out, err, status.
run() {
  local k=$1; shift
  rm -f ./*.sdf
  VX_FAIL_ALLOCATION=$k LD_PRELOAD=$shim "$vx" "$@" >out 2>err </dev/null
  status=$?
}

# A failed run's messages: the allocation ones, or the opening of a file.
messages_for() {
  case $1 in
    1) grep -q -e 'Memory allocation error$' -e 'Could not allocate memory for members\.$' out ;;
    2) grep -q '^Unable to open  file ' out ;;
    *) return 1 ;;
  esac
}

# check_every_allocation SDF ARGS...: the normal run, then one run per allocation.
check_every_allocation() {
  local sdf=$1; shift
  run 0 "$@"
  local normal_status=$status
  cp out normal.out
  cp "$sdf" normal.definition
  local count
  count=$(VX_COUNT_ALLOCATIONS=1 LD_PRELOAD=$shim "$vx" "$@" 2>&1 >/dev/null </dev/null | tail -1)
  if ! [ "$count" -gt 0 ] 2>/dev/null; then
    echo "FAIL $*: the allocation count could not be read ($count)"; failed=1; return
  fi
  local k
  for ((k = 1; k <= count + 1; k++)); do
    run "$k" "$@"
    local where="$* with allocation $k of $count failing"
    if [ "$status" -ge 128 ]; then
      echo "FAIL $where: killed by signal $((status - 128))"; failed=1
    elif [ -s err ]; then
      echo "FAIL $where: standard error:"; cat err; failed=1
    elif [ "$status" = "$normal_status" ] && cmp -s out normal.out; then
      cmp -s "$sdf" normal.definition || { echo "FAIL $where: normal output but another definition file"; failed=1; }
    elif ! messages_for "$status"; then
      echo "FAIL $where: status $status without its message:"; diff normal.out out; failed=1
    fi
  done
  echo "$*: $count allocations, each made to fail"
}

check_every_allocation constructs.sdf /f:constructs.h
check_every_allocation constructs.sdf /s:_NODE /s:NODE /s:_NODE /16 /l /f:constructs.h
# More members than one arena chunk holds: the arena grows during the run.
python3 - <<'PY' >large.h
for number in range(400):
    print(f"struct _S{number} {{")
    for member in range(100):
        print(f"   ULONG m{member};")
    print("};")
PY
check_every_allocation large.sdf /f:large.h
exit $failed
