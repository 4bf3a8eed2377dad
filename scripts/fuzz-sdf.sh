#!/usr/bin/env bash
# Builds the libFuzzer harness of the definition file reader with clang and
# fuzzes the reader, the dumps, the diff and the decoder, seeded with the
# definition files that vx writes from the repository's headers, each followed
# by data bytes. A crash, a sanitizer report or a hang ends it with a non-zero
# status and leaves the input under build-fuzz/sdf-artifacts/.
# usage: fuzz-sdf.sh [SECONDS [JOBS]]   (default: 60 seconds, 1 job)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
bash scripts/fuzz-build.sh sdf_fuzz vx
fuzzdir=$PWD/build-fuzz
seeds=$fuzzdir/sdf-seeds
mkdir -p "$seeds"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
index=0
while IFS= read -r -d '' header; do
  rm -rf "${scratch:?}"/*
  cp "$header" "$scratch/in.h"
  (cd "$scratch" && "$fuzzdir/vx" /f:in.h >/dev/null 2>&1) || true
  [ -f "$scratch/in.sdf" ] || continue
  length=$(stat -c %s "$scratch/in.sdf")
  [ "$length" -le 65535 ] || continue
  # A seed: the definition file's length in two little-endian bytes, the file,
  # the decoder's count (3, or 0 with the data widened and the padding shown,
  # every other seed), seek and flags, then the header's first bytes as the
  # data to decode.
  steer='\003\000\000\000\000\000\000'
  [ $((index % 2)) -eq 1 ] && steer='\000\000\000\000\007\000\003'
  { printf "\\$(printf '%03o' $((length % 256)))\\$(printf '%03o' $((length / 256)))"
    cat "$scratch/in.sdf"; printf "$steer"; head -c 512 "$header"; } > "$seeds/seed$index"
  index=$((index + 1))
done < <(find tests/e2e examples -type f -name '*.h' -print0 | sort -z)
echo "fuzzing the reader for $seconds s with $jobs job(s) on $index seeds"
. scripts/fuzz-run.sh
run_fuzzer sdf_fuzz sdf "$seconds" "$jobs" "$seeds" -max_len=65536 -timeout=10 -rss_limit_mb=2048
