#!/usr/bin/env bash
# Measures vx-listing side by side with `clang -fsyntax-only` of the same
# header for the same target (hyperfine), on windows.h of mingw-w64 and on two
# large Linux headers: one with a large text of its own (sqlite3.h) and one
# with a large closure of includes (openssl/ssl.h).
#
# usage: bench/listing.sh [--build DIR] [--runs R] [--work DIR]
#   --build DIR  the build tree whose vx-listing is measured (default build/, built when missing)
#   --runs R     timed runs of each command (default 10)
#   --work DIR   where listings and hyperfine's results are kept (default /tmp/vx-bench-listing)
# The headers come from scripts/corpus-deps.sh (run as root); hyperfine is installed when missing.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")
build=$repo/build runs=10 work=/tmp/vx-bench-listing
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$(realpath -m "$2"); shift 2 ;;
    *) sed -n '7,10p' "$0" >&2; exit 2 ;;
  esac
done
# The measured headers: target, then the header.
headers=(
  "i686-w64-mingw32 /usr/i686-w64-mingw32/include/windows.h"
  "i686-linux-gnu /usr/include/sqlite3.h"
  "i686-linux-gnu /usr/include/openssl/ssl.h"
)

command -v hyperfine >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q hyperfine >/dev/null
[ "$(id -u)" -ne 0 ] || bash "$repo/scripts/corpus-deps.sh"
if [ ! -x "$build/vx-listing" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target vx-listing >/dev/null
fi
mkdir -p "$work"
cd "$work"

# measure TARGET HEADER: one line of the table, after hyperfine's runs of both commands.
measure() {
  local target=$1 header=$2 name status=0
  name=$(basename "$header" .h)
  "$build/vx-listing" --target "$target" "$header" -o "$name.lst" >/dev/null 2>"$name.err" || status=$?
  if [ "$status" != 0 ]; then
    echo "| $name.h | no listing (status $status: $(grep -m1 'error' "$name.err" | cut -c1-80)) | | | |"
    return
  fi
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$name.json" \
    -n vx-listing "$build/vx-listing --target $target $header -o $name.lst" \
    -n clang "clang -target $target -fsyntax-only -x c $header" >/dev/null
  python3 - "$name" "$header" <<'EOF'
import json, os, sys
name, header = sys.argv[1], sys.argv[2]
results = {result["command"]: result for result in json.load(open(name + ".json"))["results"]}
listing, clang = results["vx-listing"]["median"] * 1000, results["clang"]["median"] * 1000
lines = sum(1 for _ in open(name + ".lst", errors="replace"))
print("| %s.h | %.0f | %.0f | %.2f | %d |" % (name, listing, clang, listing / clang, lines))
EOF
}

echo "| header | vx-listing ms | clang -fsyntax-only ms | listing / clang | listing lines |"
echo "|---|---|---|---|---|"
for entry in "${headers[@]}"; do
  # shellcheck disable=SC2086
  measure $entry
done
echo
echo "medians of $runs runs (hyperfine -N, 2 warm-up runs); target: listing / clang at most 2"
