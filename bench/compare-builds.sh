#!/usr/bin/env bash
# Runs two vx builds on every file of a directory under several option sets,
# each run in a fresh directory, and reports every input on which the
# definition file, the console text or the exit status differ.
#
# usage: bench/compare-builds.sh [--over-old] OLD-VX NEW-VX INPUT-DIR
# Exit status 1 when any run differs. With --over-old the new build's runs
# share one directory and each writes over the definition file of the run
# before it (another input's, of another size), where the old build's each
# start without one.
set -u
over_old=0
[ "${1:-}" = --over-old ] && { over_old=1; shift; }
[ $# -eq 3 ] || { sed -n '6p' "$0" >&2; exit 2; }
old=$(realpath "$1") new=$(realpath "$2") dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old" "$work/new"
option_sets=("" "/16" "/l" "/l /16" "/s:_POINT /s:_FOO;description" "/s:{")
runs=0 differences=0
for input in "$dir"/*; do
  for options in "${option_sets[@]}"; do
    for side in old new; do
      binary=$old; [ $side = new ] && binary=$new
      [ $side = new ] && [ $over_old = 1 ] || rm -f "$work/$side/in.sdf"
      cp "$input" "$work/$side/in.h"
      # shellcheck disable=SC2086  # the option set splits into its words
      (cd "$work/$side" && "$binary" /f:in.h $options >out.txt 2>&1; echo "status $?" >>out.txt)
    done
    runs=$((runs + 1))
    if ! cmp -s "$work/old/out.txt" "$work/new/out.txt" || ! cmp -s "$work/old/in.sdf" "$work/new/in.sdf"; then
      differences=$((differences + 1))
      echo "differs: $input [$options]"
    fi
  done
done
echo "runs $runs, differences $differences"
[ $differences -eq 0 ]
