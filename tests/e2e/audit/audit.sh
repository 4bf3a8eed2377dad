#!/usr/bin/env bash
# End-to-end checks of scripts/size-audit.py: on a header vx compiles itself
# (some of its records laid out by vx's own model, one in an include vx does not
# follow) the table, the differences by cause and --assert; on a plain header the
# whole path (vx-listing, vx, sdfdump) with every structure matched and equal
# (anonymous members, made names, names that cut alike, a nested record named
# like a tag); and wrong arguments. Standard output, standard error and exit status are compared with
# expected/NAME. Skipped (77) where clang is missing.
#
# usage: audit.sh BUILD_DIR AUDIT_SCRIPT AUDIT_DIR [--update]
set -u
build=$(cd "$1" && pwd) audit=$2 here=$3 update=${4:-}
command -v clang >/dev/null || { echo "SKIP: no clang"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expected=$here/expected
. "$(dirname "$0")/../results.sh"

cp "$here"/headers/*.h "$work/"
(cd "$work" && "$build/vx" /f:audit.h >/dev/null </dev/null) || { echo "FAIL: vx on audit.h"; failed=1; }

# float of 8 bytes and `long long` read as a long differ, the included record is
# missing, the cut long name and the nested union still match.
check audit.txt bash -c "python3 '$audit' --sdf audit.sdf --sdfdump '$build/sdfdump' audit.h --details details.md &&
  cat details.md"
check assert.txt python3 "$audit" --sdf audit.sdf --sdfdump "$build/sdfdump" --quiet --assert audit.h
check pipeline.txt python3 "$audit" --build "$build" --work pipeline --assert pipeline.h
check no_file.txt python3 "$audit" audit.h
check missing_sdf.txt python3 "$audit" --sdf nosuch.sdf --sdfdump "$build/sdfdump" audit.h

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
