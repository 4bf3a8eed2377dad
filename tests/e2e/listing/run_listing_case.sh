#!/usr/bin/env bash
# Runs one case of the listing step in a fresh temporary directory: vx-listing
# with the case's arguments, then vx on the listing it made, and compares the
# whole record of the run with the case's `expected` file:
#   the listing (standard output of vx-listing), then "[stderr]" and its
#   standard error when there is any, then "[status N]";
#   "[out.lst]" and that file when the run wrote one (-o out.lst), with
#   "[out.lst.map]" (its line map) and "[out.d]" (a dependency file) when written;
#   when the run succeeded, or wrote a listing of a header with errors for a
#   case with a `check` file: "[vx status N]" and vx's output on the listing
#   (its banner and progress dots only: vx has nothing to say about a
#   listing), then "[dump]" and `sdfdump` of the definition file vx wrote,
#   without the built-in types that every table begins with; and when the case
#   has a `check` file (the header, then the compiler options, one per line),
#   "[check]" and `sdfdump --check` of that file against the header itself,
#   in the layout the listing was made in (its --layout, abi when none).
# The other files of the case directory (headers, include directories) are
# copied into the work directory; `args` holds the arguments, one per line;
# `stdin`, when there is one, is given to vx-listing on its standard input.
#
# usage: run_listing_case.sh VX_LISTING VX SDFDUMP CASEDIR [--update]
# --update writes the record of the run into `expected` (review it by hand).
set -u
listing=$(realpath "$1") vx=$(realpath "$2") sdfdump=$(realpath "$3") case_dir=$(realpath "$4") update=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s dotglob nullglob

for path in "$case_dir"/*; do
  case $(basename "$path") in args|expected|check|stdin) ;; *) cp -R "$path" "$work/" ;; esac
done
args=()
while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
layout=abi
for at in "${!args[@]}"; do
  case ${args[$at]} in
    --layout) layout=${args[$((at + 1))]:-abi} ;;
    --layout=*) layout=${args[$at]#--layout=} ;;
  esac
done
input=/dev/null
[ -f "$case_dir/stdin" ] && input=$case_dir/stdin

cd "$work" || exit 1
"$listing" "${args[@]}" >.stdout 2>.stderr <"$input"
status=$?
{
  cat .stdout
  if [ -s .stderr ]; then echo "[stderr]"; sed "s|$work/||g" .stderr; fi
  echo "[status $status]"
  source=listing.lst
  if [ -f out.lst ]; then echo "[out.lst]"; cat out.lst; source=out.lst; else cp .stdout listing.lst; fi
  if [ -f out.lst.map ]; then echo "[out.lst.map]"; sed "s|$work/||g" out.lst.map; fi
  if [ -f out.d ]; then echo "[out.d]"; sed -E "s| /usr/[^ ]*||g; s|$work/||g" out.d; fi
  if [ "$status" = 0 ] || [ -f "$case_dir/check" ]; then
    "$vx" "/f:$source" >.vx 2>&1 </dev/null
    echo "[vx status $?]"
    cat .vx
    echo "[dump]"
    "$sdfdump" "${source%%.*}.sdf" 2>&1 | sed -E '/^  ([1-9]|1[0-9]|2[01]) "/d'
    if [ -f "$case_dir/check" ]; then
      check=()
      while IFS= read -r line || [ -n "$line" ]; do check+=("$line"); done < "$case_dir/check"
      echo "[check]"
      PATH=$(dirname "$vx"):$PATH "$sdfdump" --check --layout "$layout" "${source%%.*}.sdf" "${check[0]}" -- "${check[@]:1}" 2>&1
      echo "[check status $?]"
    fi
  fi
} >.result

if [ "$update" = --update ]; then
  cp .result "$case_dir/expected"
elif ! cmp -s .result "$case_dir/expected"; then
  echo "FAIL: $(basename "$case_dir") (expected, actual):"
  diff "$case_dir/expected" .result
  exit 1
fi
exit 0
