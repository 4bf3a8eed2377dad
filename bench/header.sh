#!/usr/bin/env bash
# Measures the front door side by side with clang's own parse of the same
# header for the same target, in one hyperfine run per header: `clang
# -fsyntax-only`, vx-listing, vx-header, and vx-header --check (abi layout, the
# default); on windows.h, shlobj.h and mfidl.h of mingw-w64 for
# i686-w64-mingw32, and for i686-linux-gnu on a generated header of 4,500
# structures (gen_header.py 4500 1, its built-in names from bench/prelude.h
# for clang). Prints one table line per header: the medians in ms and each
# command's time over clang's.
#
# usage: bench/header.sh [--build DIR] [--runs R] [--work DIR] [--packed] [--compare DIR]
#   --build DIR  the build tree whose programs are measured (default build/, built when missing)
#   --runs R     timed runs of each command (default 10)
#   --work DIR   where the outputs and hyperfine's results are kept (default /tmp/vx-bench-header)
#   --packed     also vx-header --check --layout packed (its check parses the header again)
#   --compare DIR  also DIR's vx-header, with and without --check (another build: before a change)
# The mingw-w64 headers come from mingw-w64-i686-dev; hyperfine is installed when missing.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")
build=$repo/build runs=10 work=/tmp/vx-bench-header packed= compare=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$(realpath -m "$2"); shift 2 ;;
    --packed) packed=1; shift ;;
    --compare) compare=$(realpath "$2"); shift 2 ;;
    *) sed -n '11,17p' "$0" >&2; exit 2 ;;
  esac
done
mingw=/usr/share/mingw-w64/include

command -v hyperfine >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q hyperfine >/dev/null
if [ ! -x "$build/vx-header" ] || [ ! -x "$build/vx-listing" ] || [ ! -x "$build/vx" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j 8 --target vx vx-listing vx-header >/dev/null
fi
mkdir -p "$work"
cd "$work"
python3 "$bench/gen_header.py" 4500 1 >generated-4500.h

# measure NAME TARGET HEADER [CLANG OPTIONS...]: one line of the table, after
# hyperfine's runs of the commands side by side.
measure() {
  local name=$1 target=$2 header=$3
  shift 3
  local commands=(
    -n clang "clang -target $target -fsyntax-only -x c $* $header"
    -n vx-listing "$build/vx-listing --target $target $header -o $name.lst"
    -n vx-header "$build/vx-header --target $target $header -o $name.sdf"
    -n vx-header-check "$build/vx-header --target $target $header -o $name.sdf --check"
  )
  [ -z "$packed" ] || commands+=(-n vx-header-check-packed "$build/vx-header --layout packed --target $target $header -o $name-packed.sdf --check")
  [ -z "$compare" ] || commands+=(-n compared-vx-header "$compare/vx-header --target $target $header -o $name-compared.sdf"
                                  -n compared-vx-header-check "$compare/vx-header --target $target $header -o $name-compared.sdf --check")
  if ! "$build/vx-header" --target "$target" "$header" -o "$name.sdf" --check -q 2>"$name.err"; then
    echo "| $name | no checked file: $(grep -m1 error "$name.err" | cut -c1-80) |"
    return
  fi
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$name.json" "${commands[@]}" >/dev/null
  python3 - "$name" <<'EOF'
import json, sys
name = sys.argv[1]
results = {result["command"]: result["median"] * 1000 for result in json.load(open(name + ".json"))["results"]}
clang = results.pop("clang")
cells = ["%.0f" % clang] + ["%.0f (%.2f)" % (ms, ms / clang) for ms in results.values()]
print("| %s | %s |" % (name, " | ".join(cells)))
EOF
}

columns="clang -fsyntax-only ms | vx-listing ms (x clang) | vx-header ms (x clang) | vx-header --check ms (x clang)"
[ -z "$packed" ] || columns="$columns | --check --layout packed ms (x clang)"
[ -z "$compare" ] || columns="$columns | compared vx-header ms (x clang) | compared vx-header --check ms (x clang)"
echo "| header | $columns |"
echo "|---|---|---|---|---|$([ -z "$packed" ] || echo -n '---|')$([ -z "$compare" ] || echo -n '---|---|')"
measure windows.h i686-w64-mingw32 "$mingw/windows.h"
measure shlobj.h i686-w64-mingw32 "$mingw/shlobj.h"
measure mfidl.h i686-w64-mingw32 "$mingw/mfidl.h"
measure generated-4500.h i686-linux-gnu "$work/generated-4500.h" -include "$bench/prelude.h"
