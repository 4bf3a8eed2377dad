#!/usr/bin/env bash
# Time per definition of vx from 2,000 to 18,000 definitions, for three kinds of
# header: ordinary ones (gen_header.py), K structures tagged S followed by K empty
# definitions of S (gen_growth.py repeated) and names crafted to collide in the
# name index (gen_growth.py colliding).
#
# usage: bench/growth.sh [--save DIR] [--compare DIR] [--runs R] [--work DIR] [--vx PATH]
#   --save DIR     copy vx's definition file and console text of every input into DIR
#   --compare DIR  compare them byte for byte with those saved in DIR; exit 1 on a difference
#   --runs R       timed runs of each command (default 10)
#   --work DIR     where inputs and outputs are kept (default /tmp/vx-growth)
#   --vx PATH      the vx binary to measure (default: the Release build of bench/run.sh)
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")

save_dir="" compare_dir="" runs=10 work=/tmp/vx-growth vx=""
while [ $# -gt 0 ]; do
  case $1 in
    --save) save_dir=$(realpath -m "$2"); shift 2 ;;
    --compare) compare_dir=$(realpath -m "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --vx) vx=$2; shift 2 ;;
    *) sed -n '7,12p' "$0" >&2; exit 2 ;;
  esac
done
command -v hyperfine >/dev/null || { echo "growth: hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }
if [ -z "$vx" ]; then
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF >/dev/null
  cmake --build "$repo/build-bench" -j 8 --target vx >/dev/null
  vx=$repo/build-bench/vx
fi
vx=$(realpath "$vx")
mkdir -p "$work"
cd "$work"

# The inputs: KIND-K.h for five sizes of each kind, from about 2,000 to 18,000
# definitions. An ordinary header of N records defines about 1.1 N types besides.
inputs=()
for n in 950 2850 4750 6650 8550; do
  python3 "$bench/gen_header.py" "$n" 1 >"ordinary-$n.h"
  inputs+=("ordinary-$n.h")
done
for kind in repeated colliding; do
  for k in 1000 3000 5000 7000 9000; do
    python3 "$bench/gen_growth.py" "$kind" "$k" >"$kind-$k.h"
    inputs+=("$kind-$k.h")
  done
done

# Definitions in a header: its structure records and the types beyond the 21
# built-in ones, from its closing #define lines; for repeated-K also the K
# empty definitions, which vx reads but does not record.
definitions() {
  local records types
  records=$(awk '/^#define BENCH_RECORDS/ { print $3 }' "$1")
  types=$(awk '/^#define BENCH_TYPES/ { print $3 }' "$1")
  case $1 in
    repeated-*) echo $((2 * records)) ;;
    *) echo $((records + types - 21)) ;;
  esac
}

problems=()
rows=()
for input in "${inputs[@]}"; do
  stem=${input%.h}
  status=0
  "$vx" "/f:$input" >"$stem.out" 2>"$stem.err" || status=$?
  written=$(od -An -t d4 -N 4 "$stem.sdf" | tr -d ' ')
  [ "$status" -eq 0 ] || problems+=("$input: vx exit status $status")
  [ "$written" = "$(awk '/^#define BENCH_RECORDS/ { print $3 }' "$input")" ] \
    || problems+=("$input: vx wrote $written structure records")
  [ "$(tail -n +3 "$stem.out" | tr -d '.' | grep -c . || true)" -eq 0 ] || problems+=("$input: vx printed messages")
  hyperfine -N -i --style none --warmup 2 --runs "$runs" --export-json times.json "$vx /f:$input" \
    >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
  rows+=("$input $(definitions "$input") $(python3 "$bench/report.py" --medians times.json)")
done

echo "vx: $vx"
echo "wall time: median of $(hyperfine --version), $runs runs after 2 warm-up runs; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '%s\n' "${rows[@]}" | python3 "$bench/report.py" --growth
if [ ${#problems[@]} -gt 0 ]; then
  echo
  echo "Checks of the runs:"
  printf '  %s\n' "${problems[@]}"
fi

differences=0
if [ -n "$save_dir" ]; then
  mkdir -p "$save_dir"
  for input in "${inputs[@]}"; do cp "${input%.h}.sdf" "${input%.h}.out" "$save_dir/"; done
  echo
  echo "saved the outputs of ${#inputs[@]} inputs in $save_dir"
fi
if [ -n "$compare_dir" ]; then
  echo
  echo "Comparison with $compare_dir:"
  for input in "${inputs[@]}"; do
    for file in "${input%.h}.sdf" "${input%.h}.out"; do
      if cmp -s "$file" "$compare_dir/$file"; then
        echo "  $file: identical"
      else
        echo "  $file: DIFFERENT"; differences=1
      fi
    done
  done
fi
exit $differences
