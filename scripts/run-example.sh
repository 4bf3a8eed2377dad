#!/usr/bin/env bash
# Builds vx, compiles an example header in a temporary directory and dumps the definition file.
# usage: run-example.sh [--build-dir DIR] [HEADER]   (default: examples/filesys.h)
# --build-dir takes vx and sdfdump from a build that exists (no installing, no building).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$repo/build
if [ "${1:-}" = --build-dir ]; then
  build=$(realpath "$2")
  shift 2
else
  bash scripts/install-deps.sh
  cmake -S . -B build >/dev/null
  cmake --build build -j "$(nproc)" --target vx sdfdump
fi
header=$(realpath "${1:-examples/filesys.h}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$header" "$work/"
cd "$work"
name=$(basename "$header")
status=0
"$build/vx" "/f:$name" >vx.out || status=$?
# vx ends its progress dots without a line end: the next line starts on its own.
cat vx.out
if [ -s vx.out ] && [ -n "$(tail -c 1 vx.out)" ]; then echo; fi
echo "vx exit status: $status"
"$build/sdfdump" "${name%%.*}.sdf"
