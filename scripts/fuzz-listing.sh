#!/usr/bin/env bash
# Builds the libFuzzer harness of the listing step with clang and fuzzes it,
# seeded with the headers of the listing's end-to-end cases and of the
# layout tools' tests. A crash, a sanitizer report, a listing line vx cannot
# read whole or a hang ends it with a non-zero status and leaves the input
# under build-fuzz/listing-artifacts/.
# usage: fuzz-listing.sh [SECONDS [JOBS]]   (default: 60 seconds, 1 job)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
bash scripts/fuzz-build.sh listing_fuzz
fuzzdir=$PWD/build-fuzz
seeds=$fuzzdir/listing-seeds
mkdir -p "$seeds"
index=0
while IFS= read -r -d '' header; do
  cp "$header" "$seeds/seed$index.h"
  index=$((index + 1))
done < <(find tests/e2e/listing/cases tests/e2e/check/headers tests/e2e/sdfdump/headers -name '*.h' -size -64k -print0)
# Seeds of the made constructs: typedef chains, deep nesting, dimensions of many digits.
for kind in 0 1 2 3; do printf '#gen\x%02x\x07\xd0' "$kind" > "$seeds/gen$kind.h"; done
echo "fuzzing the listing step for $seconds s with $jobs job(s) on $index seeds"
. scripts/fuzz-run.sh
run_fuzzer listing_fuzz listing "$seconds" "$jobs" "$seeds" -timeout=20
