#!/usr/bin/env bash
# Measures sdfdump --decode where a damaged file or a wide request could make
# it slow or large: wall time (hyperfine, median), peak memory (GNU time) and
# bytes written, one row per case.
# usage: bench/decode.sh [SDFDUMP [VX]]   (default: build/sdfdump, build/vx)
#   --runs R   timed runs of each command (default 5, after one warm-up run)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
sdfdump=$(realpath "${1:-build/sdfdump}")
vx=$(realpath "${2:-build/vx}")
bench=$PWD/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 "$bench/damaged_sdf.py" overlay 500 100 3 wide.sdf   # 10^6 raw values of 500 bytes
python3 "$bench/damaged_sdf.py" overlay 4 2 31 deep.sdf      # 2^31 values, 31 deep, cut at 10^6
python3 "$bench/damaged_sdf.py" zero zero.sdf
head -c 500 /dev/zero | tr '\0' '\132' > wide.bin
printf '\001\002\003\004' > four.bin
cp "$bench/../tests/e2e/decode/forms.h" .
"$vx" /f:forms.h >/dev/null
head -c 27200000 /dev/urandom > records.bin                  # 200,000 records of _FORMS

cases=(
  "overlying 500-byte members, text|--decode _L0 wide.sdf wide.bin"
  "overlying 500-byte members, JSON|--decode _L0 --json wide.sdf wide.bin"
  "a million values 31 deep, JSON|--decode _L0 --json deep.sdf four.bin"
  "size-0 record, --count 1000000|--decode _ZERO --count 1000000 zero.sdf four.bin"
  "200,000 records, --count 0|--decode _FORMS --count 0 forms.sdf records.bin"
)
printf '%-34s %10s %10s %14s\n' case "median s" "peak MB" "bytes out"
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<< "${entry#*|}"
  hyperfine -N -i --style none --warmup 1 --runs "$runs" --export-json times.json \
    --output=null "$sdfdump ${args[*]}" >/dev/null 2>&1
  median=$(python3 -c 'import json; print("%.2f" % json.load(open("times.json"))["results"][0]["median"])')
  /usr/bin/time -v -o time.txt "$sdfdump" "${args[@]}" >/dev/null 2>&1 || true
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' time.txt)
  out=$("$sdfdump" "${args[@]}" 2>/dev/null | wc -c || true)
  printf '%-34s %10s %10s %14s\n' "$name" "$median" "$peak" "$out"
done
