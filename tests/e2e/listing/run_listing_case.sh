#!/usr/bin/env bash
# Runs one case of the listing step in a fresh temporary directory: vx-listing
# with the case's arguments, then vx on the listing it made, and compares the
# whole record of the run with the case's `expected` file:
#   the listing (standard output of vx-listing), then "[stderr]" and its
#   standard error when there is any, then "[status N]";
#   "[out.lst]" and that file when the run wrote one (-o out.lst);
#   when the run succeeded: "[clang]" and what clang says when it compiles the
#   listing (nothing: a listing stays valid C), "[vx status N]" and vx's
#   output on the listing, then "[dump]" and `sdfdump` of the definition file
#   vx wrote, without the built-in types that every table begins with.
# The other files of the case directory (headers, include directories) are
# copied into the work directory; `args` holds the arguments, one per line.
#
# usage: run_listing_case.sh VX_LISTING VX SDFDUMP CASEDIR [--update]
# --update writes the record of the run into `expected` (review it by hand).
set -u
prelude=$(dirname "$(realpath "$0")")/../../../tools/c/prelude.h
listing=$(realpath "$1") vx=$(realpath "$2") sdfdump=$(realpath "$3") case_dir=$(realpath "$4") update=${5:-}
command -v clang >/dev/null && command -v clang-format >/dev/null ||
  { echo "clang or clang-format is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s dotglob nullglob

for path in "$case_dir"/*; do
  case $(basename "$path") in args|expected) ;; *) cp -R "$path" "$work/" ;; esac
done
args=()
while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"

cd "$work" || exit 1
"$listing" "${args[@]}" >.stdout 2>.stderr </dev/null
status=$?
{
  cat .stdout
  if [ -s .stderr ]; then echo "[stderr]"; cat .stderr; fi
  echo "[status $status]"
  source=listing.lst
  if [ -f out.lst ]; then echo "[out.lst]"; cat out.lst; source=out.lst; else cp .stdout listing.lst; fi
  if [ "$status" = 0 ]; then
    echo "[clang]"
    clang -target i686-linux-gnu -fsyntax-only -x c -include "$prelude" -Dfar= -Dnear= "$source" 2>&1
    "$vx" "/f:$source" >.vx 2>&1 </dev/null
    echo "[vx status $?]"
    cat .vx
    echo "[dump]"
    "$sdfdump" "${source%%.*}.sdf" 2>&1 | sed -E '/^  ([1-9]|1[0-9]|2[01]) "/d'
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
