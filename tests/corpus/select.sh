#!/usr/bin/env bash
# Chooses the headers of the corpus by the rule of families.txt and writes them
# to tests/corpus/lists/: per family NAME.txt (the headers, one a line) and
# NAME.rejected (every header of the family that clang does not accept
# standalone, with clang's first error). Install the packages first
# (scripts/corpus-deps.sh). The same packages give the same lists.
#
# The rule: the *.h files the family's packages install (dpkg -L), sorted;
# those that `clang -target T -fsyntax-only -x c OPTIONS HEADER` accepts
# (OPTIONS: the family's, such as the include directory of its pkg-config file); of them, when there are more than the family's quota, an
# evenly spaced sample (the i-th of Q is the one at floor(i * N / Q)), so
# that every directory of the package is drawn from.
#
# usage: tests/corpus/select.sh [--jobs N] [FAMILY]...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=8
[ "${1:-}" != --jobs ] || { jobs=$2; shift 2; }
mkdir -p "$here/lists"

# package_headers PICK PACKAGE...: the headers the packages install, sorted, filtered by PICK.
package_headers() {
  local pick=$1
  shift
  local path
  dpkg -L "$@" | grep '\.h$' | sort -u | while read -r path; do
    [ -f "$path" ] || continue
    case $pick in
      '*') echo "$path" ;;
      -*) if [ "${path##*/}" != "${pick#-}" ]; then echo "$path"; fi ;;
      *) if [ "${path##*/}" = "$pick" ]; then echo "$path"; fi ;;
    esac
  done
}

# standalone TARGET OPTIONS HEADER: "ok HEADER" when clang accepts the header alone, else
# "rejected HEADER: first error". OPTIONS: clang's options separated by commas, or -.
standalone() {
  local error option_list=()
  [ "$2" = - ] || IFS=, read -r -a option_list <<<"$2"
  if error=$(clang -target "$1" -fsyntax-only -x c "${option_list[@]}" "$3" 2>&1); then
    echo "ok $3"
  else
    echo "rejected $3: $(printf '%s\n' "$error" | grep -m1 'error:' | sed 's/^.*error: //')"
  fi
}
export -f standalone

# sample QUOTA: of the lines on standard input, QUOTA evenly spaced ones (all when QUOTA is 0 or not less).
sample() {
  awk -v quota="$1" '{ line[NR - 1] = $0 }
    END {
      if (quota == 0 || quota >= NR) { for (i = 0; i < NR; i++) print line[i]; exit }
      for (i = 0; i < quota; i++) print line[int(i * NR / quota)]
    }'
}

# select_family NAME TARGET QUOTA PICK OPTIONS PACKAGE...: writes the family's two lists and says how many it kept.
select_family() {
  local name=$1 target=$2 quota=$3 pick=$4 options=$5 results total accepted
  shift 5
  # shellcheck disable=SC2016
  results=$(package_headers "$pick" "$@" |
    xargs -P "$jobs" -I{} bash -c 'standalone "$1" "$2" "$3"' _ "$target" "$options" {} | sort -k2)
  total=$(printf '%s\n' "$results" | grep -c .)
  printf '%s\n' "$results" | sed -n 's/^rejected //p' >"$here/lists/$name.rejected"
  printf '%s\n' "$results" | sed -n 's/^ok //p' | sample "$quota" >"$here/lists/$name.txt"
  accepted=$(printf '%s\n' "$results" | grep -c '^ok ' || true)
  echo "$name: $(wc -l <"$here/lists/$name.txt") headers kept of $accepted accepted standalone, $total in the packages"
}

while read -r name target quota pick options packages; do
  case $name in '#'* | '') continue ;; esac
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  # shellcheck disable=SC2086
  select_family "$name" "$target" "$quota" "$pick" "$options" $packages
done <"$here/families.txt"
