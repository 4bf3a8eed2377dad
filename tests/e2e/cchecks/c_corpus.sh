#!/usr/bin/env bash
# The C checks compile against real headers: for each header of the corpus that
# is installed, vx-listing makes its packed listing (and, for a header vx can
# read as it is, the raw header is taken too), vx compiles it, `sdfdump --c
# --layout packed` writes the checks with and without the header's names, and
# clang -m32 -fsyntax-only compiles the prelude, the header and the checks
# under #pragma pack(1). A failed assertion is a layout vx got wrong or a
# difference of its model; any other compiler error is a fault of the checks'
# text. Then the abi listing: `sdfdump --c` with the header's names, compiled
# after the header as it is for its target, nothing forced, must compile
# without any error, a failed assertion included.
# A listing is compiled as C with its 64-bit spellings taken as C's 64-bit
# integers (in vx they are 8-byte doubles, which C refuses as bit-fields).
# Exits 77 (skipped) when clang or every header is missing.
#
# usage: c_corpus.sh VX-LISTING VX SDFDUMP PRELUDE
set -u
listing=$1 vx=$2 sdfdump=$3 prelude=$4
command -v clang >/dev/null || { echo "clang is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0 ran=0

# TARGET HEADER [raw]: the corpus; "raw" also checks the header as it is, without a listing.
corpus() {
  cat <<'LIST'
i686-w64-mingw32 /usr/share/mingw-w64/include/windows.h
i686-linux-gnu /usr/include/zlib.h raw
i686-linux-gnu /usr/include/png.h
i686-linux-gnu /usr/include/sqlite3.h
i686-linux-gnu /usr/include/X11/Xlib.h
i686-linux-gnu /usr/include/linux/input.h raw
i686-linux-gnu /usr/include/i386-linux-gnu/sys/stat.h
LIST
}

# compiles NAME TARGET SOURCE DIR: clang on the prelude, the source (its includes also found in DIR) and
# NAME.c; false, with its errors, on any error that is not a failed assertion.
compiles() {
  local name=$1 target=$2 source=$3 dir=$4
  if [ "${source##*.}" = lst ]; then
    sed 's/^typedef double __vx_int64;$/typedef long long __vx_int64;/; s/^typedef double __vx_uint64;$/typedef unsigned long long __vx_uint64;/' \
      "$source" >"$name.view.h"
    source=$name.view.h
  fi
  printf '#pragma pack(1)\n#include "%s"\n#include "%s"\n#include "%s.c"\n' "$prelude" "$source" "$name" >"$name.all.c"
  clang -m32 -target "$target" -I "$dir" -fsyntax-only -ferror-limit=0 -w "$name.all.c" >"$name.clang" 2>&1
  if grep 'error: ' "$name.clang" | grep -v 'error: static_assert failed' >"$name.other"; then
    echo "FAIL: $name: clang reports errors other than failed assertions:"
    head -20 "$name.other"
    return 1
  fi
  echo "$name: $(grep -c '^_Static_assert' "$name.c") assertions, $(grep -c 'error: static_assert failed' "$name.clang") failed"
}

# check TARGET SOURCE DIR [raw]: vx on SOURCE, then the C checks compiled against it: with the names from
# the header, and for a listing also with the names from the file alone (on a raw header vx reads both
# sides of every #if, so names from the file alone may be ones C does not see).
check() {
  local target=$1 source=$2 dir=$3 raw=${4:-} stem=${2%.*}
  "$vx" "/f:$source" >"$stem.vx" </dev/null || { echo "FAIL: vx on $source ended with status $?"; return 1; }
  "$sdfdump" --c --layout packed "$stem.sdf" >"$stem.file.c" || { echo "FAIL: sdfdump --c $stem.sdf"; return 1; }
  "$sdfdump" --c --layout packed "$stem.sdf" "$source" -- -target "$target" -I "$dir" >"$stem.header.c" 2>"$stem.err" ||
    { echo "FAIL: sdfdump --c $stem.sdf $source: $(cat "$stem.err")"; return 1; }
  [ -n "$raw" ] || compiles "$stem.file" "$target" "$source" "$dir" || return 1
  compiles "$stem.header" "$target" "$source" "$dir"
}

# check_abi TARGET HEADER STEM: the abi listing of HEADER, vx on it, and its C checks with the header's
# names compiled after the header as it is; false, with clang's errors, on any error.
check_abi() {
  local target=$1 header=$2 stem=abi_$3
  "$listing" --layout abi --target "$target" "$header" -o "$stem.lst" 2>"$stem.listing.err" ||
    { echo "FAIL: vx-listing --layout abi $header: $(cat "$stem.listing.err")"; return 1; }
  "$vx" "/f:$stem.lst" >"$stem.vx" </dev/null || { echo "FAIL: vx on $stem.lst ended with status $?"; return 1; }
  "$sdfdump" --c "$stem.sdf" "$header" -- -target "$target" >"$stem.c" 2>"$stem.err" ||
    { echo "FAIL: sdfdump --c $stem.sdf $header: $(cat "$stem.err")"; return 1; }
  printf '#include "%s"\n#include "%s.c"\n' "$header" "$stem" >"$stem.all.c"
  if ! clang -target "$target" -fsyntax-only -ferror-limit=0 -w "$stem.all.c" >"$stem.clang" 2>&1; then
    echo "FAIL: $stem: clang reports errors on the abi checks after the header as it is:"
    grep 'error: ' "$stem.clang" | head -20
    return 1
  fi
  echo "$stem: $(grep -c '^_Static_assert' "$stem.c") assertions, none failed"
}

while read -r target header raw; do
  [ -f "$header" ] || { echo "$header is not installed: left out"; continue; }
  ran=1
  stem=$(basename "${header%.h}")
  check_abi "$target" "$header" "$stem" || failed=1
  if ! "$listing" --layout packed --target "$target" "$header" -o "$stem.lst" 2>"$stem.listing.err"; then
    echo "FAIL: vx-listing $header: $(cat "$stem.listing.err")"
    failed=1
    continue
  fi
  check "$target" "$stem.lst" . || failed=1
  if [ "$raw" = raw ]; then
    cp "$header" "raw_$stem.h"
    check "$target" "raw_$stem.h" "$(dirname "$header")" raw || failed=1
  fi
done < <(corpus)
[ "$ran" = 1 ] || { echo "no header of the corpus is installed: skipped"; exit 77; }
[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
