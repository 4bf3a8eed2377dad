#!/usr/bin/env bash
# End-to-end checks of sdfdump's outputs on the definition files that vx writes
# from the headers beside this script. Each check runs one sdfdump command in the
# work directory and compares what it printed with expected/NAME: the standard
# output, then "[stderr]" and the standard error when there is any, then
# "[status N]".
#
# usage: outputs.sh VX SDFDUMP TOOLSDIR [--update]
# --update writes what the runs produced into expected/ instead of comparing
# (review every line by hand).
set -u
vx=$1 sdfdump=$2 tools=$3 update=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# compile DIR HEADER: vx compiles the header into DIR of the work directory.
compile() {
  mkdir -p "$work/$1"
  cp "$tools/headers/$2" "$work/$1/"
  (cd "$work/$1" && "$vx" "/f:$(basename "$2")" "${@:3}" >/dev/null </dev/null) || { echo "FAIL: vx on $2"; failed=1; }
}

# check NAME ARGS...: runs sdfdump ARGS in the work directory. Wrong arguments
# all share the expectation usage.txt.
check() {
  local name=$1
  shift
  (cd "$work" && "$sdfdump" "$@" >out 2>err </dev/null; echo $? >status)
  {
    cat "$work/out"
    if [ -s "$work/err" ]; then echo "[stderr]"; cat "$work/err"; fi
    echo "[status $(cat "$work/status")]"
  } >"$work/result"
  if [ "$update" = --update ]; then
    cp "$work/result" "$tools/expected/$name"
  elif ! cmp -s "$work/result" "$tools/expected/$name"; then
    echo "FAIL $name: sdfdump $* (expected, actual):"
    diff "$tools/expected/$name" "$work/result"
    failed=1
  fi
}

compile . shapes.h
compile v1 v1/layout.h
compile v2 v2/layout.h
compile twice v1/layout.h /s:_POINT /s:_POINT
compile long shapes.h /l
compile seg16 v1/layout.h /16

check shapes.txt shapes.sdf
check shapes.json --json shapes.sdf
check shapes_struct.txt --struct _VALUE shapes.sdf
check shapes_struct.json --json --struct _VALUE shapes.sdf
check twice_struct.txt --struct _POINT twice/layout.sdf
check twice_struct.json --struct _POINT --json twice/layout.sdf
check shapes_no_struct.txt --struct VALUE shapes.sdf
check shapes_types.txt --types shapes.sdf
check shapes_types.json --types --json shapes.sdf
check shapes.c --c shapes.sdf
# With the header at hand the names come from C: the copy, the tagged nested
# aggregate by its declarator, the joined declarators' first member.
check shapes_header.c --c shapes.sdf shapes.h

check layout.diff --diff v1/layout.sdf v2/layout.sdf
check layout.diff.json --diff --json v1/layout.sdf v2/layout.sdf
check layout_reverse.diff --diff v2/layout.sdf v1/layout.sdf
check layout_equal.diff --diff v1/layout.sdf v1/layout.sdf
# The marks of /l and /16 change the file and so are differences.
check shapes_long.diff --diff shapes.sdf long/shapes.sdf
check layout_seg16.diff.json --json --diff v1/layout.sdf seg16/layout.sdf
check layout_equal.diff.json --json --diff v1/layout.sdf v1/layout.sdf
check diff_missing_file.txt --diff v1/layout.sdf v3/layout.sdf
check c_missing_file.txt --c v3/layout.sdf
check c_missing_header.txt --c shapes.sdf v3/layout.h

check help.txt --help
check usage.txt
check usage.txt shapes.sdf v1/layout.sdf
check usage.txt --struct _VALUE --types shapes.sdf
check usage.txt shapes.sdf --struct
check usage.txt --c --json shapes.sdf
check usage.txt --c --struct _VALUE shapes.sdf
check usage.txt --c shapes.sdf shapes.h v1/layout.h
check usage.txt --c --diff v1/layout.sdf v2/layout.sdf
check usage.txt --diff v1/layout.sdf
check usage.txt --diff --types v1/layout.sdf v2/layout.sdf
check usage.txt --all shapes.sdf

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
