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
expected=$tools/expected
. "$(dirname "$0")/../results.sh"

# compile DIR HEADER: vx compiles the header into DIR of the work directory.
compile() {
  mkdir -p "$work/$1"
  cp "$tools/headers/$2" "$work/$1/"
  (cd "$work/$1" && "$vx" "/f:$(basename "$2")" "${@:3}" >/dev/null </dev/null) || { echo "FAIL: vx on $2"; failed=1; }
}

# run ARGS...: runs sdfdump ARGS in the work directory, its standard input the
# file named by $stdin there (else empty), and prints its results as check
# compares them.
run() {
  (cd "$work" && "$sdfdump" "$@" >out 2>err <"${stdin:-/dev/null}"; echo $? >status)
  results
}

# check NAME ARGS...: one run of sdfdump ARGS against expected/NAME.
check() {
  local name=$1
  shift
  run "$@" >"$work/result"
  compare "$name" "sdfdump $*"
}

# transcript NAME: runs sdfdump once per line of standard input (its arguments,
# split at blanks) and compares all the results, each under a "$ sdfdump ARGS"
# line, with expected/NAME.
transcript() {
  local args
  while read -r -a args; do
    echo "\$ sdfdump ${args[*]}"
    run "${args[@]}"
  done >"$work/result"
  compare "$1" "the runs listed in it"
}

compile . shapes.h
compile v1 v1/layout.h
compile v2 v2/layout.h
compile twice v1/layout.h /s:_POINT /s:_POINT
compile long shapes.h /l
compile seg16 v1/layout.h /16
compile target target/v1/target.h
compile target2 target/v2/target.h

check shapes.txt shapes.sdf
check shapes.json --json shapes.sdf
check shapes_struct.txt --struct _VALUE shapes.sdf
check shapes_struct.json --json --struct _VALUE shapes.sdf
check twice_struct.txt --struct _POINT twice/layout.sdf
check twice_struct.json --struct _POINT --json twice/layout.sdf
check shapes_no_struct.txt --struct VALUE shapes.sdf
check shapes_types.txt --types shapes.sdf
check shapes_types.json --types --json shapes.sdf
check shapes.c --c --layout packed shapes.sdf
# With the header at hand the names come from C: the copy, the tagged nested
# aggregate by its declarator, the joined declarators' first member.
check shapes_header.c --c --layout packed shapes.sdf shapes.h

check layout.diff --diff v1/layout.sdf v2/layout.sdf
check layout.diff.json --diff --json v1/layout.sdf v2/layout.sdf
check layout_reverse.diff --diff v2/layout.sdf v1/layout.sdf
check layout_equal.diff --diff v1/layout.sdf v1/layout.sdf
# The marks of /l and /16 change the file and so are differences.
check shapes_long.diff --diff shapes.sdf long/shapes.sdf
check layout_seg16.diff.json --json --diff v1/layout.sdf seg16/layout.sdf
check layout_equal.diff.json --json --diff v1/layout.sdf v1/layout.sdf
check diff_missing_file.txt --diff v1/layout.sdf v3/layout.sdf
check not_sdf.txt shapes.h
check c_missing_file.txt --c v3/layout.sdf
check c_missing_header.txt --c shapes.sdf v3/layout.h

# The target's layout as the listing writes it: padding members marked as
# padding, what each value is in JSON, and in the diff a gap that changes as
# the members around it.
check target.txt --struct _TARGET target/target.sdf
check target.json --json target/target.sdf
check target.diff --diff target/target.sdf target2/target.sdf
check target.diff.json --diff --json target/target.sdf target2/target.sdf

check help.txt --help
check help.txt -h
check help.txt --help --all
check shapes_struct.txt --struct=_VALUE shapes.sdf
stdin=shapes.sdf check shapes_struct.txt --struct _VALUE -
stdin=v1/layout.sdf check layout.diff --diff - v2/layout.sdf

# Wrong arguments: each says what is wrong and what was expected, then the usage.
# Standard input is empty here.
transcript arguments.txt <<'CASES'

shapes.sdf v1/layout.sdf
--struct _VALUE --types shapes.sdf
shapes.sdf --struct
--c --json shapes.sdf
--c --struct _VALUE shapes.sdf
--c --diff v1/layout.sdf v2/layout.sdf
--diff v1/layout.sdf
--diff --types v1/layout.sdf v2/layout.sdf
--all shapes.sdf
--all --help
-x shapes.sdf
--json=yes shapes.sdf
--diff - -
-
-- -x
v1
--diff v1/layout.sdf v1
--c shapes.sdf shapes.h v1/layout.h
--c shapes.sdf -- -DX
--check shapes.sdf
--check --types shapes.sdf shapes.h
--check shapes.sdf shapes.h v1/layout.h
--html --json shapes.sdf
--html --struct _VALUE shapes.sdf
--html --types shapes.sdf
--html --c shapes.sdf
--html --diff v1/layout.sdf
--html shapes.sdf v1/layout.sdf
--html --decode _POINT shapes.sdf shapes.sdf
--decode
--decode _POINT shapes.sdf
--seek 4 shapes.sdf
--decode=_POINT --count shapes.sdf -
--skip=2 --diff v1/layout.sdf v2/layout.sdf
--struct _VALUE --struct=FDATE shapes.sdf
--check shapes.sdf -
--c shapes.sdf - -- -DX
--layout packed shapes.sdf
--check --layout shapes.sdf shapes.h
--check --layout=aligned shapes.sdf shapes.h
--c --layout abi --layout packed shapes.sdf
CASES

# Standard output on a full device: the failed write is reported with its reason.
(cd "$work" && "$sdfdump" shapes.sdf >/dev/full 2>err; echo "[status $?]" >status)
cat "$work/err" "$work/status" >"$work/result"
compare full_output.txt "sdfdump shapes.sdf >/dev/full"

# sdfdump alone, without the sdfdump-clang it runs for the modes that read C:
# those say so; the others need it not.
mkdir "$work/alone"
cp "$sdfdump" "$work/alone/sdfdump"
for args in "--check shapes.sdf shapes.h" "--c shapes.sdf shapes.h" "--c shapes.sdf"; do
  echo "\$ sdfdump $args"
  # shellcheck disable=SC2086
  (cd "$work" && alone/sdfdump $args >out 2>err </dev/null; echo $? >status)
  results
done >"$work/result"
compare no_clang.txt "sdfdump without sdfdump-clang"

# The layout pages: a file that cannot be read (the options --html does not take
# are in the transcript above).
check html_missing_file.txt --html v3/layout.sdf
check html_diff_missing_file.txt --html --diff v1/layout.sdf v3/layout.sdf

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
