#!/usr/bin/env bash
# Runs two builds of vx-listing on the same headers under several option sets,
# each run in a fresh directory, and reports every run whose listing, line map,
# messages or exit status differ: a change to the listing's speed must leave
# every output byte as it was.
#
# usage: bench/compare-listings.sh OLD-BUILD NEW-BUILD [--jobs N]
#   OLD-BUILD, NEW-BUILD  build trees that hold vx-listing (e.g. a build of main and yours)
#   --jobs N              runs at the same time (default 4)
# The headers are those of mingw-w64-i686-dev, the i386 -dev packages of glibc
# and the kernel and a few libraries (scripts/corpus-deps.sh installs them; a
# header that is not installed is left out, and said so), and two generated
# ones (bench/gen_header.py). Exit status 1 when any run differs.
set -u
bench=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { sed -n '7,9p' "$0" >&2; exit 2; }
old=$(realpath "$1") new=$(realpath "$2") jobs=4
shift 2
[ "${1:-}" = --jobs ] && jobs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$bench/gen_header.py" 4500 1 >"$work/gen_4500.h"
python3 "$bench/gen_header.py" 800 3 >"$work/gen_800.h"
mingw=/usr/share/mingw-w64/include
# target | header | compiler options after --
headers=()
for name in windows shlobj mfidl d3d11 winsock2 winternl ole2 d3d9 dxgi ws2tcpip dwrite d2d1 dbghelp setupapi; do
  headers+=("i686-w64-mingw32|$mingw/$name.h|")
done
for name in commctrl shellapi mmsystem richedit wininet winhttp; do
  headers+=("i686-w64-mingw32|$mingw/$name.h|-- -include windows.h")
done
for name in signal.h stdio.h termios.h pthread.h elf.h i386-linux-gnu/sys/stat.h i386-linux-gnu/sys/ucontext.h \
            i386-linux-gnu/sys/socket.h netinet/in.h linux/input.h linux/videodev2.h linux/ethtool.h linux/if.h \
            linux/fs.h linux/bpf.h linux/perf_event.h sound/asound.h sqlite3.h openssl/ssl.h zlib.h png.h zstd.h lzma.h; do
  headers+=("i686-linux-gnu|/usr/include/$name|")
done
headers+=("i686-linux-gnu|$work/gen_4500.h|" "i686-linux-gnu|$work/gen_800.h|")
option_sets=("--layout abi" "--layout packed" "--layout abi --model-rules" "--layout packed --model-rules" "--all-records")

# compare N TARGET HEADER EXTRA OPTIONS: both builds in directories of their own; prints the run when they differ.
compare() {
  local n=$1 target=$2 header=$3 extra=$4 options=$5 side binary
  for side in old new; do
    binary=$old; [ $side = new ] && binary=$new
    mkdir -p "$work/$n/$side"
    # shellcheck disable=SC2086  # the option set and the compiler options split into their words
    (cd "$work/$n/$side" && "$binary/vx-listing" --target "$target" $options "$header" -o listing.lst $extra \
       >stdout 2>stderr; echo "status $?" >>stdout)
  done
  if diff -r -q "$work/$n/old" "$work/$n/new" >/dev/null; then echo same; else echo "differs: $header [$options] $extra"; fi
  rm -rf "${work:?}/$n"
}
export -f compare
export old new work

n=0
for entry in "${headers[@]}"; do
  IFS='|' read -r target header extra <<<"$entry"
  if [ ! -f "$header" ]; then echo "not installed, left out: $header" >&2; continue; fi
  for options in "${option_sets[@]}"; do
    n=$((n + 1))
    printf '%s\0%s\0%s\0%s\0%s\0' "$n" "$target" "$header" "$extra" "$options"
  done
done | xargs -0 -n 5 -P "$jobs" bash -c 'compare "$@"' _ >"$work/results"
# Standard output as the listing's file, once.
for side in old new; do
  binary=$old; [ $side = new ] && binary=$new
  (cd "$work" && "$binary/vx-listing" --target i686-w64-mingw32 "$mingw/shlobj.h" >"stdout.$side" 2>&1; echo "status $?" >>"stdout.$side")
done
cmp -s "$work/stdout.old" "$work/stdout.new" && echo same >>"$work/results" || echo "differs: shlobj.h on standard output" >>"$work/results"
grep -v '^same$' "$work/results"
runs=$(wc -l <"$work/results") differences=$(grep -vc '^same$' "$work/results")
echo "runs $runs, differences $differences"
[ "$differences" -eq 0 ]
