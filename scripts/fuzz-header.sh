#!/usr/bin/env bash
# Builds the libFuzzer harness of what vx-header reads from the programs it
# runs (vx's console, the line map, the check's report, make rules) and fuzzes
# it, seeded with vx's expected outputs of the end-to-end cases and a line map
# and dependency file of the listing step. A crash, a sanitizer report or a
# hang ends it with a non-zero status and leaves the input under
# build-fuzz/header-artifacts/.
# usage: fuzz-header.sh [SECONDS [JOBS]]   (default: 60 seconds, 1 job)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
bash scripts/fuzz-build.sh header_fuzz
fuzzdir=$PWD/build-fuzz
seeds=$fuzzdir/header-seeds
mkdir -p "$seeds"
index=0
while IFS= read -r -d '' file; do
  cp "$file" "$seeds/seed$index"
  index=$((index + 1))
done < <(find tests/e2e/cases -type f -name stdout -print0 | sort -z)
printf '0\t\n2\tinc/base.h\n5\tinc/a b.h\n' > "$seeds/map"
printf 'out.lst: \\\n  top.h \\\n  inc/a\\ b.h \\\n  cost$$.h\n' > "$seeds/rule"
printf 'a b.h\0back\\slash.h\0c:d%%.h\0x#$.h\0out dir/x%%.sdf' > "$seeds/paths"
echo "fuzzing vx-header's readers for $seconds s with $jobs job(s)"
. scripts/fuzz-run.sh
run_fuzzer header_fuzz header "$seconds" "$jobs" "$seeds" -max_len=16384 -timeout=10
