#!/usr/bin/env bash
# A project built against an installed vx: find_package(vx) finds the prefix,
# vx_add_definition_file writes what vx itself writes (with the selection and
# the options passed on), a build that is up to date compiles nothing, a layout
# that differs from the baseline fails the build with the diff printed (and
# keeps failing), and so does a header that vx ends with a non-zero status;
# options the function does not pass on stop the configuration.
# Then the Makefile pattern rule of definitions.mk, on a header under a
# directory whose name holds a '.'.
# usage: consumer.sh PREFIX INSTALL_TESTS_DIR HEADERS_DIR GENERATOR
set -u
prefix=$1 tests=$2 headers=$3 generator=$4
vx=$prefix/bin/vx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# compile DIR HEADER OPTIONS...: what vx itself writes for the header, as DIR/header.sdf.
compile() {
  mkdir -p "$work/$1" && cp "$2" "$work/$1/header.h"
  (cd "$work/$1" && "$vx" /f:header.h "${@:3}" >/dev/null) || fail "vx on $2"
}
# configure ARGS...: (re)configures the consumer in work/build.
configure() {
  cmake -S "$tests/consumer" -B "$work/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$work/log" 2>&1 \
    || { fail "configure $*:"; cat "$work/log"; }
}
# build: builds the consumer; its status, with the log in work/log.
build() { cmake --build "$work/build" >"$work/log" 2>&1; }

compile released "$headers/v1/layout.h"
compile points "$headers/v1/layout.h" /s:_POINT /s:_POINT /16 /l

configure -DCONSUMER_HEADER="$headers/v1/layout.h" -DCONSUMER_BASELINE="$work/released/header.sdf"
found=$(sed -n 's/^vx_DIR:[A-Z]*=//p' "$work/build/CMakeCache.txt")
[ "$found" = "$prefix/lib/cmake/vx" ] || fail "find_package(vx) found '$found'"
build || { fail "build with an equal baseline:"; cat "$work/log"; }
cmp -s "$work/build/layout.sdf" "$work/released/header.sdf" || fail "layout.sdf is not what vx writes"
cmp -s "$work/build/selected/points.sdf" "$work/points/header.sdf" || fail "points.sdf is not what vx /s:_POINT /s:_POINT /16 /l writes"
build || fail "second build"
grep -q 'Compiling\|Comparing' "$work/log" && fail "an up-to-date build ran vx or the diff again: $(cat "$work/log")"

# The second version of the header widens WORD and adds a member to _POINT.
configure -DCONSUMER_HEADER="$headers/v2/layout.h"
build && fail "a layout different from the baseline built"
grep -qF '~ struct "_POINT" size 8 -> 12 members 2 -> 3' "$work/log" || { fail "the build log lacks the diff:"; cat "$work/log"; }
build && fail "a second build after a failed baseline check built"

printf 'struct _A {\n   ULONG *p\n};\n' > "$work/missing_semicolon.h"
configure -DCONSUMER_HEADER="$work/missing_semicolon.h" -DCONSUMER_BASELINE=
build && fail "a header that vx ends with status 1 built"
grep -q 'Missing ; on line 2' "$work/log" || { fail "the build log lacks the message of vx:"; cat "$work/log"; }

# An option that is not /16 or /l stops the configuration with a message.
cmake -S "$tests/consumer" -B "$work/build" -DCONSUMER_OPTIONS=/s:_POINT >"$work/log" 2>&1 \
  && fail "OPTIONS /s:_POINT was accepted"
grep -q "OPTIONS takes /16 and /l, not '/s:_POINT'" "$work/log" || { fail "no message for OPTIONS /s:_POINT:"; cat "$work/log"; }

mkdir -p "$work/make/v1.0"
cp "$headers/v1/layout.h" "$work/make/v1.0/layout.h"
compile make16 "$headers/v1/layout.h" /16
make -s -C "$work/make" -f "$tests/consumer/definitions.mk" VX="$vx" VXFLAGS=/16 v1.0/layout.sdf >"$work/log" 2>&1 \
  || { fail "make v1.0/layout.sdf:"; cat "$work/log"; }
cmp -s "$work/make/v1.0/layout.sdf" "$work/make16/header.sdf" || fail "the pattern rule did not write what vx /16 writes"

[ "$failed" = 0 ] && echo PASS
exit "$failed"
