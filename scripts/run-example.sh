#!/usr/bin/env bash
# Builds vx, compiles an example header in a temporary directory and dumps the definition file.
# usage: run-example.sh [HEADER]   (default: examples/filesys.h)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
bash scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target vx sdfdump
header=$(realpath "${1:-examples/filesys.h}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$header" "$work/"
cd "$work"
name=$(basename "$header")
status=0
"$repo/build/vx" "/f:$name" || status=$?
echo "vx exit status: $status"
"$repo/build/sdfdump" "${name%%.*}.sdf"
