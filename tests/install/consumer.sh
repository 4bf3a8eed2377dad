#!/usr/bin/env bash
# A project built against an installed vx: find_package(vx) finds the prefix,
# vx_add_definition_file writes what vx itself writes (with the selection and
# the options passed on), a build that is up to date compiles nothing, a layout
# that differs from the baseline fails the build with the diff printed (and
# keeps failing), and so does a header that vx ends with a non-zero status,
# its message at the header's line; a line vx does not know is a warning that
# builds, an error that fails the build under WERROR, and QUIET keeps the
# errors only; options the function does not pass on and a HEADER that does
# not exist stop the configuration.
# Then the Makefile pattern rule of definitions.mk, on a header under a
# directory whose name holds a '.'.
# Then the listing form (consumer_listing/, with this generator and with the
# other of Makefiles and Ninja when it is installed): a real header with an
# include directory, a macro and a file included first, through LISTING CHECK,
# gives what vx-header gives; touching the included header rebuilds it; a
# layout the check finds wrong fails the build with the check's report. And
# the pattern rule of listing.mk, whose dependency file rebuilds on the same touch.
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
grep -q "missing_semicolon.h:2: error: 1 Missing ;" "$work/log" || { fail "the build log lacks the message of vx:"; cat "$work/log"; }

# A line vx does not know: (flags, whether the build succeeds, lines the log must have, lines it must not).
printf 'struct _POINT {\n   ULONG a;\n   DWORD d;\n};\n' > "$work/unknown_member.h"
while IFS='|' read -r flags builds wanted unwanted; do
  configure -DCONSUMER_HEADER="$work/unknown_member.h" "-DCONSUMER_FLAGS=$flags"
  if build; then built=yes; else built=no; fi
  [ "$built" = "$builds" ] || { fail "FLAGS '$flags': built $built, not $builds:"; cat "$work/log"; }
  grep -qE "$wanted" "$work/log" || { fail "FLAGS '$flags': the build log lacks /$wanted/:"; cat "$work/log"; }
  [ -z "$unwanted" ] || ! grep -qE "$unwanted" "$work/log" || { fail "FLAGS '$flags': the build log has /$unwanted/:"; cat "$work/log"; }
done <<'CASES'
|yes|unknown_member.h:3: warning: Unknown member: DWORD d|
WERROR|no|unknown_member.h:3: error: Unknown member: DWORD d|
QUIET|yes|Compiling|Unknown member
WERROR;QUIET|no|unknown_member.h:3: error: Unknown member|vx-header: layout.sdf: 
CASES
configure -DCONSUMER_FLAGS=

# A HEADER that does not exist stops the configuration, naming it.
cmake -S "$tests/consumer" -B "$work/build" -DCONSUMER_HEADER="$work/absent.h" >"$work/log" 2>&1 \
  && fail "a HEADER that does not exist was accepted"
grep -q "HEADER $work/absent.h does not exist" "$work/log" || { fail "no message for a missing HEADER:"; cat "$work/log"; }
configure -DCONSUMER_HEADER="$work/missing_semicolon.h"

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

# The real header: plot.h includes <units.h> from include/, takes AXES from
# DEFINES and PSZ from the file included first. Its pointer follows 6 bytes:
# the target's layout pads it to 8, vx's packed one does not (the forms below
# build the packed one, as vx-header --layout packed writes it).
packed=(--layout packed)
source=$work/plot
mkdir -p "$source/include"
printf '#include <units.h>\n\nstruct _PLOT {\n    UNIT aunAxis[AXES];\n    PSZ pszName;\n};\n' > "$source/plot.h"
printf 'typedef unsigned short UNIT;\n' > "$source/include/units.h"
printf 'typedef char *PSZ;\n' > "$source/prelude.h"
"$prefix/bin/vx-header" "${packed[@]}" -I "$source/include" -D AXES=3 "$source/plot.h" -o "$work/plot.sdf" \
  -- -include "$source/prelude.h" >"$work/log" 2>&1 || { fail "vx-header on plot.h:"; cat "$work/log"; }

# touch_later FILE: a modification time a second after every build so far.
touch_later() { sleep 1; touch "$1"; }

# listing_form GENERATOR: the listing form built with that generator.
listing_form() {
  local build=$work/listing-${1// /_}
  printf 'typedef unsigned short UNIT;\n' > "$source/include/units.h"
  cmake -S "$tests/consumer_listing" -B "$build" -G "$1" -DCMAKE_PREFIX_PATH="$prefix" \
    -DLISTING_SOURCE="$source" >"$work/log" 2>&1 || { fail "$1: configure the listing form:"; cat "$work/log"; return; }
  cmake --build "$build" >"$work/log" 2>&1 || { fail "$1: build the listing form:"; cat "$work/log"; return; }
  cmp -s "$build/plot.sdf" "$work/plot.sdf" || fail "$1: plot.sdf is not what vx-header writes"
  cmake --build "$build" >"$work/log" 2>&1
  grep -q 'Compiling' "$work/log" && fail "$1: an up-to-date listing form ran vx-header again: $(cat "$work/log")"
  touch_later "$source/include/units.h"
  cmake --build "$build" >"$work/log" 2>&1 || fail "$1: build after touching units.h"
  grep -q 'Compiling.*plot.h' "$work/log" || fail "$1: touching the included units.h did not rebuild plot.sdf: $(cat "$work/log")"
  # Under /16 vx makes PSZ 2 bytes: the check fails the build and says where and why.
  cmake -S "$tests/consumer_listing" -B "$build" -DLISTING_OPTIONS=/16 >"$work/log" 2>&1
  cmake --build "$build" >"$work/log" 2>&1 && fail "$1: a layout the check finds wrong built"
  grep -qE "plot.h:3: error: check: differs \"_PLOT\" .*member \"pszName\"" "$work/log" ||
    { fail "$1: the build log lacks the check's report:"; cat "$work/log"; }
  # (The Makefile generator removes the output of a command whose command line changed, as /16 changed it.)
  [ ! -e "$build/plot.sdf" ] || cmp -s "$build/plot.sdf" "$work/plot.sdf" || fail "$1: the failed build changed plot.sdf"
}
listing_form "$generator"
case $generator in
  Ninja) other="Unix Makefiles" ;;
  *) other=Ninja ;;
esac
if [ "$other" = Ninja ] && ! command -v ninja >/dev/null; then
  echo "ninja is not installed: the listing form is built with $generator only"
else
  listing_form "$other"
fi

cmake -S "$tests/consumer_listing" -B "$work/listing-wrong" -DCMAKE_PREFIX_PATH="$prefix" -DLISTING_SOURCE="$source" \
  -DLISTING_WITHOUT_KEYWORD=ON >"$work/log" 2>&1 && fail "CHECK without LISTING was accepted"
grep -q "CHECK belongs to the listing form: add LISTING" "$work/log" || { fail "no message for CHECK without LISTING:"; cat "$work/log"; }

# LAYOUT abi writes (and checks) the target's layout, as vx-header does by default; another word stops the configuration.
"$prefix/bin/vx-header" -I "$source/include" -D AXES=3 "$source/plot.h" -o "$work/plot-abi.sdf" \
  -- -include "$source/prelude.h" >"$work/log" 2>&1 || { fail "vx-header on plot.h in the abi layout:"; cat "$work/log"; }
cmake -S "$tests/consumer_listing" -B "$work/listing-abi" -DCMAKE_PREFIX_PATH="$prefix" -DLISTING_SOURCE="$source" \
  -DLISTING_LAYOUT=abi >"$work/log" 2>&1 && cmake --build "$work/listing-abi" >"$work/log" 2>&1 ||
  { fail "build the listing form with LAYOUT abi:"; cat "$work/log"; }
cmp -s "$work/listing-abi/plot.sdf" "$work/plot-abi.sdf" || fail "LAYOUT abi did not write what vx-header writes"
cmp -s "$work/plot-abi.sdf" "$work/plot.sdf" && fail "plot.h has the same file in both layouts"
cmake -S "$tests/consumer_listing" -B "$work/listing-natural" -DCMAKE_PREFIX_PATH="$prefix" -DLISTING_SOURCE="$source" \
  -DLISTING_LAYOUT=natural >"$work/log" 2>&1 && fail "LAYOUT natural was accepted"
grep -q "LAYOUT takes abi or packed, not 'natural'" "$work/log" || { fail "no message for LAYOUT natural:"; cat "$work/log"; }

# The pattern rule of listing.mk: the dependency file is read back, so touching units.h rebuilds.
mkdir -p "$work/make-listing"
cp "$source/plot.h" "$work/make-listing/plot.h"
mk=(make -s -C "$work/make-listing" -f "$tests/consumer/listing.mk" VX_HEADER="$prefix/bin/vx-header" SDFS=plot.sdf
    "VXHEADERFLAGS=--layout packed -I $source/include -D AXES=3 -- -include $source/prelude.h")
"${mk[@]}" plot.sdf >"$work/log" 2>&1 || { fail "make plot.sdf with listing.mk:"; cat "$work/log"; }
cmp -s "$work/make-listing/plot.sdf" "$work/plot.sdf" || fail "the listing.mk rule did not write what vx-header writes"
"${mk[@]}" -q plot.sdf || fail "make thinks plot.sdf is out of date right after building it"
touch_later "$source/include/units.h"
"${mk[@]}" -q plot.sdf && fail "make does not see that units.h changed"

[ "$failed" = 0 ] && echo PASS
exit "$failed"
