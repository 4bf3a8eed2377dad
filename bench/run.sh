#!/usr/bin/env bash
# Measures vx side by side with clang -fsyntax-only (the peer) and the floor on
# generated headers of N structures and on one real preprocessed system listing.
# The floor is the same work as vx's without the compiling: cat of the input, and
# cp of vx's own output over an existing copy of the same size. vx, which writes
# over its definition file of the run before, and cp both empty their target when
# they open it; the script checks that (with strace) before it times them.
#
# usage: bench/run.sh [--save DIR] [--compare DIR] [--runs R] [--sizes "N ..."]
#                     [--seed S] [--work DIR] [--vx PATH]
#   --save DIR     copy vx's definition file and console text of every input into DIR
#   --compare DIR  compare them byte for byte with those saved in DIR; exit 1 on a difference
#   --runs R       timed runs of each command (default: hyperfine's choice, at least 10)
#   --sizes LIST   structure counts of the generated headers (default 250 ... 8550, 950 and 4500 among them)
#   --seed S       seed of the generator (default 1)
#   --work DIR     where inputs and outputs are kept (default /tmp/vx-bench)
#   --vx PATH      the vx binary to measure (default: a Release build in build-bench/)
# Missing tools (hyperfine, GNU time, strace, clang, the mingw-w64 headers) are installed
# with apt-get; whatever cannot be installed is replaced or its column left empty.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")

save_dir="" compare_dir="" runs="" seed=1 work=/tmp/vx-bench vx=""
# 950 and 8550 structures are about 2,000 and 18,000 definitions (records and types).
sizes="250 500 950 1000 2000 4000 4500 8000 8550"
while [ $# -gt 0 ]; do
  case $1 in
    --save) save_dir=$2; shift 2 ;;
    --compare) compare_dir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --vx) vx=$2; shift 2 ;;
    *) sed -n '9,17p' "$0" >&2; exit 2 ;;
  esac
done
note() { echo "bench: $*" >&2; }
# The work directory becomes the current one: name the others from here.
[ -n "$save_dir" ] && save_dir=$(realpath -m "$save_dir")
[ -n "$compare_dir" ] && compare_dir=$(realpath -m "$compare_dir")

# ---- tools ------------------------------------------------------------------
updated=0
install_missing() {  # install_missing PACKAGE TEST-COMMAND...
  local package=$1; shift
  "$@" >/dev/null 2>&1 && return 0
  [ "$(id -u)" -eq 0 ] || { note "$package is missing (not root, not installed)"; return 1; }
  if [ $updated -eq 0 ]; then apt-get update -q >/dev/null 2>&1 || true; updated=1; fi
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >/dev/null 2>&1 \
    || ! "$@" >/dev/null 2>&1; then
    note "could not install $package"
    return 1
  fi
}
install_missing python3 command -v python3 || { note "python3 is needed"; exit 1; }
if [ -z "$vx" ]; then
  install_missing cmake command -v cmake
  install_missing g++ command -v g++
  install_missing make command -v make
fi
have_clang=1 have_hyperfine=1 have_time=1 have_mingw=1 have_strace=1
install_missing clang command -v clang || have_clang=0
install_missing hyperfine command -v hyperfine || have_hyperfine=0
install_missing time test -x /usr/bin/time || have_time=0
install_missing strace command -v strace || have_strace=0
mingw_header=/usr/i686-w64-mingw32/include/windows.h
install_missing mingw-w64-i686-dev test -f $mingw_header || have_mingw=0

if [ -z "$vx" ]; then
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF >/dev/null
  cmake --build "$repo/build-bench" -j 8 --target vx sdfdump >/dev/null
  vx=$repo/build-bench/vx
fi
vx=$(realpath "$vx")
sdfdump=$(dirname "$vx")/sdfdump  # for the layout check, when it lies beside vx

# ---- inputs -----------------------------------------------------------------
mkdir -p "$work"
cd "$work"
inputs=()
for n in $sizes; do
  python3 "$bench/gen_header.py" "$n" "$seed" >"gen_$n.h"
  inputs+=("gen_$n.h")
done
listing_note=""
if [ $have_mingw -eq 1 ] && [ $have_clang -eq 1 ]; then
  clang -E -P -target i686-w64-mingw32 -x c "$mingw_header" -o windows.i
  inputs+=(windows.i)
else
  listing_note="windows.i skipped: the mingw-w64-i686-dev headers or clang could not be installed"
fi

# The peer's command line for one input: the generated headers need the prelude
# of built-in names, the real listing is complete for its own target.
clang_command() {
  case $1 in
    windows.i) echo "clang -fsyntax-only -target i686-w64-mingw32 -x c $1" ;;
    *) echo "clang -fsyntax-only -target i686-linux-gnu -x c -include $bench/prelude.h $1" ;;
  esac
}

# Peak resident set size of one run in kilobytes, or "-".
peak_rss() {
  [ $have_time -eq 1 ] || { echo -; return; }
  /usr/bin/time -v -o time.txt "$@" >/dev/null 2>&1 || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt
}

# Median wall time in milliseconds of each command, one line each.
measure() {
  if [ $have_hyperfine -eq 1 ]; then
    local count=(--min-runs 10)
    [ -n "$runs" ] && count=(--runs "$runs")
    hyperfine -N -i --style none --warmup 2 "${count[@]}" --export-json times.json "$@" \
      >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 1; }
    python3 "$bench/report.py" --medians times.json
  else
    local command
    for command in "$@"; do
      local samples=() i start end
      for ((i = 0; i < ${runs:-10}; i++)); do
        start=${EPOCHREALTIME/[.,]/}
        $command >/dev/null 2>&1 || true
        end=${EPOCHREALTIME/[.,]/}
        samples+=($((end - start)))
      done
      printf '%s\n' "${samples[@]}" | python3 "$bench/report.py" --median-us
    done
  fi
}

# Whether a command empties FILE when it opens it (O_TRUNC, or a cut to 0 bytes
# at once): 1 or 0, "-" without strace. FILE exists before the command runs.
empties_target() {  # empties_target FILE COMMAND...
  [ $have_strace -eq 1 ] || { echo -; return; }
  local file=$1; shift
  strace -f -qq -o open.trace -e trace=open,openat,creat,ftruncate "$@" >/dev/null 2>&1 || true
  if grep -q -E "open(at)?\(.*\"$file\".*O_TRUNC|creat\(\"$file\"" open.trace; then echo 1; else echo 0; fi
}

# Structure records and types in a definition file's header.
sdf_counts() {
  [ -s "$1" ] || { echo "0 0"; return; }
  od -An -t d4 -N 8 "$1" | awk '{ print $1, $2 }'
}

# ---- runs -------------------------------------------------------------------
results=()
problems=()
for input in "${inputs[@]}"; do
  note "measuring $input"
  stem=${input%%.*}
  status=0
  rm -f "$stem.sdf"
  "$vx" "/f:$input" >"$stem.out" 2>"$stem.err" || status=$?
  read -r written types < <(sdf_counts "$stem.sdf")
  expected=$(awk '/^#define BENCH_RECORDS/ { print $3 }' "$input")
  expected_types=$(awk '/^#define BENCH_TYPES/ { print $3 }' "$input")
  # Console lines other than the banner and the progress dots are messages.
  messages=$(tail -n +3 "$stem.out" | tr -d '.' | grep -c . || true)
  if [ -n "$expected" ]; then
    [ "$status" -eq 0 ] || problems+=("$input: vx exit status $status")
    [ "$written" = "$expected" ] || problems+=("$input: vx wrote $written of $expected structure records")
    [ "$types" = "$expected_types" ] || problems+=("$input: vx recorded $types types, the header defines $expected_types")
    [ "$messages" -eq 0 ] || problems+=("$input: vx printed $messages message lines (see $work/$stem.out)")
  fi
  [ -s "$stem.err" ] && problems+=("$input: vx wrote to standard error (see $work/$stem.err)")
  # The generated forms lay out as packed C does: clang checks vx's sizes and offsets.
  if [ -n "$expected" ] && [ $have_clang -eq 1 ] && [ -x "$sdfdump" ] \
    && "$sdfdump" --c "$stem.sdf" >"$stem.checks.c" 2>/dev/null; then
    cat "$input" "$stem.checks.c" >"$stem.layout.c"
    wrong=$(clang -fsyntax-only -ferror-limit=0 -target i686-linux-gnu -x c -include "$bench/prelude.h" \
      "$stem.layout.c" 2>&1 | grep -c -E 'static_assert failed|static assertion failed' || true)
    [ "$wrong" -eq 0 ] \
      || problems+=("$input: $wrong sizes or offsets differ from clang's packed layout (see $work/$stem.layout.c)")
  fi
  structures=${expected:-$written}

  commands=("$vx /f:$input")
  if [ $have_clang -eq 1 ]; then
    peer=$(clang_command "$input")
    commands+=("$peer")
    # shellcheck disable=SC2086  # a word list
    $peer >/dev/null 2>clang.err || problems+=("$input: clang rejects it: $(head -1 clang.err)")
  fi
  commands+=("cat $input")
  # The other half of the floor: writing vx's own output once, as cp does, over
  # a copy of the same size that the run before left (made here for the first).
  cp "$stem.sdf" "$stem.copy.sdf"
  commands+=("cp $stem.sdf $stem.copy.sdf")
  # vx too writes over the definition file of its run before: both must empty
  # the old file, or the floor is not the same work.
  vx_empties=$(empties_target "$stem.sdf" "$vx" "/f:$input")
  cp_empties=$(empties_target "$stem.copy.sdf" cp "$stem.sdf" "$stem.copy.sdf")
  if [ "$vx_empties" != "$cp_empties" ]; then
    problems+=("$input: vx empties its old definition file: $vx_empties, cp its old copy: $cp_empties (1 yes, 0 no); the floor is not the same work, so vx / floor says nothing")
  fi
  mapfile -t times < <(measure "${commands[@]}")
  [ ${#times[@]} -eq ${#commands[@]} ] || { note "timing $input failed"; exit 1; }
  rss=()
  for command in "${commands[@]::${#commands[@]}-1}"; do
    # shellcheck disable=SC2086  # the commands are word lists
    rss+=("$(peak_rss $command)")
  done
  rm -f "$stem.copy.sdf"
  if [ $have_clang -eq 0 ]; then times=("${times[0]}" - "${times[1]}" "${times[2]}"); rss=("${rss[0]}" - "${rss[1]}"); fi
  # Definitions: the records and the types beyond the 21 built-in ones.
  definitions=$((written + types - 21))
  results+=("$input $(stat -c %s "$input") $structures $definitions $written ${times[*]} ${rss[*]}")
done

# ---- the listing step beside clang on the same header -------------------------
listing=$(dirname "$vx")/vx-listing
listing_times=()
if [ -x "$listing" ] && [ $have_mingw -eq 1 ] && [ $have_clang -eq 1 ]; then
  note "measuring vx-listing on windows.h"
  mapfile -t listing_times < <(measure "$listing --target i686-w64-mingw32 $mingw_header -o windows.lst" \
    "clang -fsyntax-only -target i686-w64-mingw32 -x c $mingw_header")
  # The listing is within twice the time of clang's own parse of the header.
  awk -v a="${listing_times[0]}" -v b="${listing_times[1]}" 'BEGIN { exit !(a > 2 * b) }' \
    && problems+=("vx-listing takes more than twice clang -fsyntax-only on windows.h")
fi

# ---- table ------------------------------------------------------------------
echo
echo "vx: $vx"
[ $have_clang -eq 1 ] && echo "peer: $(clang --version | head -1)"
if [ $have_hyperfine -eq 1 ]; then
  echo "wall time: median of $(hyperfine --version), ${runs:-at least 10} runs after 2 warm-up runs"
else
  echo "wall time: median of ${runs:-10} runs (hyperfine not available)"
fi
if [ $have_time -eq 1 ]; then
  echo "peak RSS: /usr/bin/time -v, one run each"
else
  echo "peak RSS: not measured (GNU time not available)"
fi
echo "floor: cat FILE (to /dev/null) + cp STEM.sdf STEM.copy.sdf over the copy of the run before;"
echo "       vx and cp both write over their file of the run before and empty it when they open it"
if [ $have_strace -eq 1 ]; then
  echo "       (checked with strace for every input)"
else
  echo "       (not checked: strace not available)"
fi
echo
printf '%s\n' "${results[@]}" | python3 "$bench/report.py"
[ -n "$listing_note" ] && echo "note: $listing_note"
if [ ${#listing_times[@]} -eq 2 ]; then
  echo
  echo "vx-listing on windows.h: ${listing_times[0]} ms; clang -fsyntax-only of it: ${listing_times[1]} ms" \
    "($(awk -v a="${listing_times[0]}" -v b="${listing_times[1]}" 'BEGIN { printf "%.2f", a / b }') times)"
fi
if [ ${#problems[@]} -gt 0 ]; then
  echo
  echo "Checks of the runs (the figures above are only as good as these):"
  printf '  %s\n' "${problems[@]}"
fi

# ---- saved outputs ----------------------------------------------------------
outputs() {
  local input
  for input in "${inputs[@]}"; do echo "${input%%.*}.sdf ${input%%.*}.out"; done | tr ' ' '\n'
}
if [ -n "$save_dir" ]; then
  mkdir -p "$save_dir"
  for file in $(outputs); do cp "$file" "$save_dir/"; done
  sha256sum "${inputs[@]}" >"$save_dir/inputs.sha256"
  echo
  echo "saved the outputs of ${#inputs[@]} inputs in $save_dir"
fi
differences=0
if [ -n "$compare_dir" ]; then
  echo
  echo "Comparison with $compare_dir:"
  for input in "${inputs[@]}"; do
    recorded=$(awk -v name="$input" '$2 == name { print $1 }' "$compare_dir/inputs.sha256" 2>/dev/null || true)
    if [ "$recorded" != "$(sha256sum "$input" | awk '{ print $1 }')" ]; then
      echo "  $input: not comparable (the saved run had another input, or none)"
      differences=1
      continue
    fi
    for file in "${input%%.*}.sdf" "${input%%.*}.out"; do
      if [ ! -f "$compare_dir/$file" ]; then
        echo "  $file: missing in $compare_dir"; differences=1
      elif cmp -s "$file" "$compare_dir/$file"; then
        echo "  $file: identical ($(stat -c %s "$file") bytes)"
      else
        echo "  $file: DIFFERENT: $(cmp "$file" "$compare_dir/$file" 2>&1 | head -1)"; differences=1
      fi
    done
  done
fi
echo
echo "inputs and outputs kept in $work"
exit $differences
