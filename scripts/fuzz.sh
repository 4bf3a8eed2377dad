#!/usr/bin/env bash
# Builds the libFuzzer harness with clang and fuzzes vx, seeded with the
# repository's fixtures and examples. A crash, a sanitizer report, a hang or an
# invalid definition file after a successful run ends it with a non-zero status
# and leaves the input under build-fuzz/vx-artifacts/.
# usage: fuzz.sh [SECONDS [JOBS]]   (default: 60 seconds, 1 job)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
bash scripts/fuzz-build.sh vx_fuzz
fuzzdir=$PWD/build-fuzz
seeds=$fuzzdir/seeds
mkdir -p "$seeds"
index=0
while IFS= read -r -d '' fixture; do
  # The first byte of an input chooses the option set.
  { printf "\\$(printf '%03o' $((index % 7)))"; cat "$fixture"; } > "$seeds/seed$index"
  index=$((index + 1))
done < <(find tests/e2e examples -type f \( -name '*.h' -o -name '*.lst' -o -name '*.c' \) -print0 | sort -z)
echo "fuzzing for $seconds s with $jobs job(s) on $index seeds"
. scripts/fuzz-run.sh
run_fuzzer vx_fuzz vx "$seconds" "$jobs" "$seeds" -dict="$PWD/tests/fuzz/vx.dict" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048
