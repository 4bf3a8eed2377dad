#!/usr/bin/env bash
# The audit of the corpus on a small header: a structure packed by a pragma of
# an included header, a typedef name, a union, bit-fields in the platform's
# units, a flexible array member and a nested aggregate (through its holder's
# member) are confirmed; a member at the wrong offset, a wrong size and a
# nested member at the wrong offset are found wrong; a member name C has not
# and a nested aggregate declared as an array leave their structures
# unconfirmed; the listing's made names are passed over; and the sizes of
# every record against clang's. Skipped without clang.
# usage: audit.sh REPO
set -euo pipefail
repo=$(cd "$1" && pwd)
here=$repo/tests/e2e/corpus/audit
command -v clang >/dev/null || { echo "clang is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"
python3 "$repo/scripts/audit.py" --layout packed --target i686-linux-gnu header.h file.json --check check.json \
  --json "$work/audit.json" --quiet
diff -u audit.expected "$work/audit.json"
# The abi layout: the header as it is, its own #pragma pack kept; a record
# without its tail padding is found wrong.
cd "$here/../audit_abi"
python3 "$repo/scripts/audit.py" --layout abi --target i686-linux-gnu header.h file.json --check check.json \
  --json "$work/abi.json" --quiet
diff -u audit.expected "$work/abi.json"
