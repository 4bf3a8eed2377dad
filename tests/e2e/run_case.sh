#!/usr/bin/env bash
# Runs one end-to-end case: vx in a fresh temporary directory on the case's files.
#
# A case is a directory holding:
#   args        the arguments of vx, one per line (an empty line is an empty argument)
#   stdout      the expected standard output, byte for byte
#   status      the expected exit status
#   files       optional: the expected names in the directory afterwards, one per line, sorted
#   NAME.dump   optional: the expected `sdfdump NAME` text of the definition file NAME
#               (for a file named only ".sdf" the expectation is ".sdf.dump")
#   inputs      optional: paths of input files kept elsewhere in the repository, one per
#               line, relative to the case directory (cases that run one header under
#               other options share it this way)
#   anything else is an input file, copied into the temporary directory.
# vx writes nothing to standard error; anything there (a sanitizer report) fails the case.
#
# usage: run_case.sh VX SDFDUMP CASEDIR [--update]
# --update writes what the run produced into the case instead of comparing (review it by hand).
set -u
vx=$1 sdfdump=$2 case_dir=$3 update=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shopt -s dotglob nullglob

is_expectation() {
  case $1 in args|stdout|status|files|inputs|*.dump) return 0 ;; *) return 1 ;; esac
}

for path in "$case_dir"/*; do
  name=$(basename "$path")
  is_expectation "$name" || cp -RP "$path" "$work/"
done

if [ -f "$case_dir/inputs" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && cp -RP "$case_dir/$line" "$work/"
  done < "$case_dir/inputs"
fi

args=()
while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"

(cd "$work" && "$vx" "${args[@]}" >"$work/.out" 2>"$work/.err" </dev/null)
status=$?
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if [ -s "$work/.err" ]; then fail "standard error is not empty:"; cat "$work/.err"; fi

listing=$(cd "$work" && ls -A | grep -v -x -e .out -e .err | LC_ALL=C sort)

if [ "$update" = --update ]; then
  cp "$work/.out" "$case_dir/stdout"
  echo "$status" > "$case_dir/status"
  [ -f "$case_dir/files" ] && printf '%s\n' "$listing" > "$case_dir/files"
  for sdf in "$work"/*.sdf; do
    name=$(basename "$sdf")
    "$sdfdump" "$sdf" > "$case_dir/$name.dump" 2>&1
  done
  exit 0
fi

if ! cmp -s "$work/.out" "$case_dir/stdout"; then
  fail "standard output differs (expected, actual):"
  diff <(cat -A "$case_dir/stdout") <(cat -A "$work/.out")
fi
expected_status=$(cat "$case_dir/status")
[ "$status" = "$expected_status" ] || fail "exit status $status, expected $expected_status"
if [ -f "$case_dir/files" ]; then
  if [ "$listing" != "$(cat "$case_dir/files")" ]; then
    fail "files afterwards differ (expected, actual):"
    diff "$case_dir/files" <(printf '%s\n' "$listing")
  fi
fi
for expected in "$case_dir"/*.dump; do
  name=$(basename "$expected" .dump)
  if [ ! -f "$work/$name" ]; then fail "no file $name was written"; continue; fi
  if ! actual=$("$sdfdump" "$work/$name" 2>&1); then fail "sdfdump rejects $name: $actual"; continue; fi
  if [ "$actual" != "$(cat "$expected")" ]; then
    fail "dump of $name differs (expected, actual):"
    diff "$expected" <(printf '%s\n' "$actual")
  fi
done
# Every definition file left behind by a successful run must be valid.
if [ "$status" = 0 ]; then
  for sdf in "$work"/*.sdf; do
    "$sdfdump" "$sdf" >/dev/null || fail "$(basename "$sdf") is not a valid definition file"
  done
fi
exit $failed
