#!/usr/bin/env bash
# Figures of the real-header path on the corpus of tests/corpus, in each layout
# mode (abi, then packed): for every header of every family, vx-listing makes
# its listing in the mode, vx compiles it in a scratch directory, and
# `sdfdump --check --json` in the same mode compares every structure of the
# file with clang's layout of the header itself (abi: the header as it is, as
# the target lays it out; packed: under #pragma pack(1)); what the check calls
# equal, scripts/audit.py confirms with clang alone (static assertions of
# sizes and offsets after the header, as it is or packed), and it compares the
# size of every record the header defines with vx's record of its name. Per
# family: the headers, those that gave a listing, the structures (each counted
# once per family, by its record name in vx's file: not equal when it is not
# equal in any of the family's headers), equal, differs, missing,
# not-checkable and model-difference, the equal ones clang confirms and those
# it finds wrong, vx's message lines, and the time of the listing against
# `clang -fsyntax-only` of the same headers; the audit's sizes per family go to
# WORK/MODE/audit.md and the summary.
#
# usage: scripts/corpus.sh [--build DIR] [--work DIR] [--jobs N] [--family F]... [--quick]
#                          [--layout abi|packed] [--assert] [--json FILE] [--offenders FILE]
#   --build DIR       the build tree with vx, sdfdump and vx-listing (default build/, built when missing)
#   --work DIR        where listings, definition files and results are kept (default: a temporary directory;
#                     emptied first, so it must be new or hold an earlier run)
#   --jobs N          headers run at the same time (default: the number of cores)
#   --family F        only this family (repeatable; mingw brings windows along, whose structures it leaves out)
#   --quick           a small sample of each family (three headers), for development
#   --layout MODE     only this layout mode (repeatable; default both, abi first)
#   --assert          exit 1 when a target of the tables below is missed
#   --json FILE       write the summary as JSON to FILE, the mode's name before its
#                     extension (default WORK/MODE/summary.json)
#   --offenders FILE  the worst-offenders report likewise (default WORK/MODE/offenders.md)
# The table of figures of each mode goes to standard output; the log (headers
# clang does not accept standalone, with its reason; headers that gave no
# listing, with the listing's message; failed steps) to WORK/MODE/corpus.log,
# and its summary to stdout.
# Exits 77 when a family has none of its headers installed (scripts/corpus-deps.sh); a header
# of the lists that is not installed (another release of its package) is left out, and said so.
set -euo pipefail

# The targets --assert holds: per family and mode, the least share of its
# structures equal to clang's layout (every structure counts: one that
# differs, is missing from vx's file, is not checkable or differs only by vx's
# layout model is not equal). Besides, every header of every family must give
# a listing that the check reads, and no structure the check calls equal may
# be wrong (the audit's assertions fail on it).
# abi: the layout the target gives the header as it is.
abi_targets='
windows       99.5
mingw         99.5
linux         99.5
glibc         99.5
compression   99.5
images        99.5
databases     99.5
cryptography  99.5
windowing     99.5
graphics      99.5
input         99.5
'
# packed: vx's own model, every record under #pragma pack(1).
packed_targets='
windows       99
mingw         99
linux         97
glibc         97
compression   97
images        97
databases     97
cryptography  97
windowing     97
graphics      97
input         97
'

repo=$(cd "$(dirname "$0")/.." && pwd)
corpus=$repo/tests/corpus
build=$repo/build work="" jobs=$(nproc) quick=0 assert=0 json="" offenders=""
families=() layouts=()
usage="usage: $0 [--build DIR] [--work DIR] [--jobs N] [--family F]... [--quick] [--layout abi|packed] [--assert] [--json FILE] [--offenders FILE]"
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --work) work=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --family) families+=("$2"); shift 2 ;;
    --quick) quick=1; shift ;;
    --layout)
      case ${2:-} in abi | packed) layouts+=("$2") ;; *) echo "$0: --layout takes abi or packed" >&2; exit 2 ;; esac
      shift 2 ;;
    --assert) assert=1; shift ;;
    --json) json=$(realpath -m "$2"); shift 2 ;;
    --offenders) offenders=$(realpath -m "$2"); shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

[ -f "$corpus/families.txt" ] || { echo "$0: $corpus/families.txt is missing" >&2; exit 2; }

# family_line NAME: the line of families.txt for NAME (name target quota pick options packages), empty when none.
family_line() {
  awk -v name="$1" '$1 == name' "$corpus/families.txt"
}

# chosen_families: the families to run, one a line: those asked for (mingw with windows before it), else all.
chosen_families() {
  local family
  if [ ${#families[@]} -eq 0 ]; then
    awk '!/^#/ && NF { print $1 }' "$corpus/families.txt"
    return
  fi
  for family in "${families[@]}"; do
    [ -n "$(family_line "$family")" ] || { echo "$0: no family $family in $corpus/families.txt" >&2; exit 2; }
    [ "$family" != mingw ] || echo windows
    echo "$family"
  done | awk '!seen[$0]++'
}

# family_headers NAME: the family's headers, one a line (with --quick, three evenly spaced ones).
family_headers() {
  local list=$corpus/lists/$1.txt
  if [ "$quick" = 1 ]; then
    awk '{ line[NR - 1] = $0 } END { n = NR < 3 ? NR : 3; for (i = 0; i < n; i++) print line[int(i * NR / n)] }' "$list"
  else
    cat "$list"
  fi
}

# jobs_of_families FAMILY...: one line per header to run: "family target options header directory".
jobs_of_families() {
  local family target options header number=0
  for family in "$@"; do
    read -r _ target _ _ options _ <<<"$(family_line "$family")"
    while read -r header; do
      number=$((number + 1))
      echo "$family $target $options $header $work/$family/$number-$(basename "$header" .h)"
    done < <(family_headers "$family")
  done
}

# elapsed START: the seconds since START (an $EPOCHREALTIME), with microseconds.
elapsed() {
  local now=$EPOCHREALTIME
  awk -v start="$1" -v now="$now" 'BEGIN { printf "%.6f", now - start }'
}

# one_header FAMILY TARGET OPTIONS HEADER DIR: runs the steps on one header in DIR, in the layout
# mode $layout, and prints its line of results: family, header, then status and seconds of clang,
# the listing, vx and the check.
one_header() {
  local family=$1 target=$2 options=$3 header=$4 dir=$5 start
  local clang_status=0 clang_time listing_status=- listing_time=- vx_status=- vx_time=- check_status=- check_time=-
  local option_list=()
  [ "$options" = - ] || IFS=, read -r -a option_list <<<"$options"
  mkdir -p "$dir" && cd "$dir" || return 1
  start=$EPOCHREALTIME
  clang -target "$target" -fsyntax-only -x c "${option_list[@]}" "$header" >clang.err 2>&1 || clang_status=$?
  clang_time=$(elapsed "$start")
  if [ "$clang_status" = 0 ]; then
    start=$EPOCHREALTIME
    listing_status=0
    "$build/vx-listing" --layout "$layout" --target "$target" "${option_list[@]}" "$header" -o listing.lst \
      >/dev/null 2>listing.err ||
      listing_status=$?
    listing_time=$(elapsed "$start")
  fi
  # Status 1: the listing left out, with a warning, records vx's model cannot express; the rest is measured.
  if [ "$listing_status" = 0 ] || { [ "$listing_status" = 1 ] && [ -s listing.lst ]; }; then
    start=$EPOCHREALTIME
    vx_status=0
    "$build/vx" /f:listing.lst >vx.out </dev/null 2>vx.err || vx_status=$?
    vx_time=$(elapsed "$start")
  fi
  if [ "$vx_status" != - ] && [ -f listing.sdf ]; then
    start=$EPOCHREALTIME
    check_status=0
    "$build/sdfdump" --check --layout "$layout" --json listing.sdf "$header" -- -target "$target" "${option_list[@]}" \
      >check.json 2>check.err || check_status=$?
    check_time=$(elapsed "$start")
    "$build/sdfdump" --json listing.sdf >file.json 2>/dev/null || true
    python3 "$repo/scripts/audit.py" --layout "$layout" --target "$target" "${option_list[@]/#/--option=}" "$header" \
      file.json --check check.json --listing listing.lst --json audit.json --quiet 2>audit.err || true
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$family" "$header" "$dir" "$clang_status" "$clang_time" \
    "$listing_status" "$listing_time" "$vx_status" "$vx_time" "$check_status" "$check_time"
}

# absent_headers: the lines of jobs.txt whose header is not on this machine.
absent_headers() {
  local line family header
  while read -r line; do
    read -r family _ _ header _ <<<"$line"
    [ -f "$header" ] || echo "$family $header"
  done <"$work/jobs.txt"
}

if [ ! -x "$build/vx" ] || [ ! -x "$build/sdfdump" ] || [ ! -x "$build/vx-listing" ]; then
  cmake -S "$repo" -B "$build" >/dev/null
  cmake --build "$build" -j 4 >/dev/null
fi
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# A work directory is emptied for the run only when it is new or holds an earlier run.
if [ -e "$work" ] && [ -n "$(ls -A "$work")" ] && [ ! -f "$work/.corpus-run" ]; then
  echo "$0: $work is not empty and holds no earlier run of the corpus: name another --work" >&2
  exit 2
fi
rm -rf "$work"
mkdir -p "$work"
touch "$work/.corpus-run"
root=$work
export build repo
export -f one_header elapsed

run_families=$(chosen_families)
for family in $run_families; do
  [ -f "$corpus/lists/$family.txt" ] || { echo "$0: $corpus/lists/$family.txt is missing: run tests/corpus/select.sh" >&2; exit 2; }
done
[ ${#layouts[@]} -gt 0 ] || layouts=(abi packed)

# with_mode FILE MODE: FILE with the mode's name before its extension (summary.json: summary-abi.json).
with_mode() {
  local base=${1##*/} stem extension=""
  stem=$base
  if [ "${base%.*}" != "$base" ]; then stem=${base%.*} extension=.${base##*.}; fi
  echo "${1%"$base"}$stem-$2$extension"
}

# run_mode MODE: the run of every header in the layout mode, in ROOT/MODE, and its report; the
# report's status (1 when --assert finds a target missed).
run_mode() {
  layout=$1
  work=$root/$layout
  mkdir -p "$work"
  local started absent family
  started=$EPOCHREALTIME
  # shellcheck disable=SC2086
  jobs_of_families $run_families >"$work/jobs.txt"
  # A family none of whose headers is here lacks its packages: the run cannot measure it. A few
  # headers absent (another release of a package) are left out, and said so.
  absent=$(absent_headers)
  for family in $run_families; do
    if [ "$(grep -c "^$family " "$work/jobs.txt")" = "$(printf '%s\n' "$absent" | grep -c "^$family ")" ]; then
      echo "no header of the family $family is installed: run scripts/corpus-deps.sh as root"
      exit 77
    fi
  done
  if [ -n "$absent" ]; then
    printf '%s\n' "$absent" | sed 's/^\([^ ]*\) \(.*\)/\1: left out, not installed here: \2/' | tee "$work/absent.txt"
    grep -v -F -f <(printf '%s\n' "$absent" | cut -d' ' -f2 | sed 's/.*/ & /') "$work/jobs.txt" >"$work/jobs.present" || true
    mv "$work/jobs.present" "$work/jobs.txt"
  fi
  export layout
  # shellcheck disable=SC2016
  xargs -P "$jobs" -L 1 bash -c 'one_header "$@"' _ <"$work/jobs.txt" >"$work/results.tsv"
  if [ "$layout" = abi ]; then printf '%s\n' "$abi_targets"; else printf '%s\n' "$packed_targets"; fi >"$work/targets.txt"
  local report_options=() summary=$work/summary.json offenders_file=$work/offenders.md
  [ -z "$json" ] || summary=$(with_mode "$json" "$layout")
  [ -z "$offenders" ] || offenders_file=$(with_mode "$offenders" "$layout")
  [ "$assert" = 0 ] || report_options+=(--assert)
  [ "$quick" = 0 ] || report_options+=(--quick)
  echo "== the $layout layout"
  python3 "$repo/scripts/corpus-report.py" --work "$work" --corpus "$corpus" --targets "$work/targets.txt" \
    --seconds "$(elapsed "$started")" --jobs "$jobs" \
    --json "$summary" --offenders "$offenders_file" "${report_options[@]}"
}

status=0
for mode in "${layouts[@]}"; do
  run_mode "$mode" || status=1
  echo
done
exit "$status"
