# What the end-to-end scripts of sdfdump's outputs share, sourced by them: the
# results of a run as they are compared, and their comparison with the expected
# file. The sourcing script sets work (its work directory, where a run leaves
# out, err and status), expected (the folder of expected files), update
# (--update to write the results there instead) and failed.

# results: the last run's standard output, then "[stderr]" and its standard
# error when there is any, then "[status N]".
results() {
  cat "$work/out"
  if [ -s "$work/err" ]; then echo "[stderr]"; cat "$work/err"; fi
  echo "[status $(cat "$work/status")]"
}

# compare NAME WHAT: compares work/result with expected/NAME (or writes it
# there with --update); WHAT says what ran.
compare() {
  if [ "$update" = --update ]; then
    cp "$work/result" "$expected/$1"
  elif ! cmp -s "$work/result" "$expected/$1"; then
    echo "FAIL $1: $2 (expected, actual):"
    diff "$expected/$1" "$work/result"
    failed=1
  fi
}

# check NAME COMMAND...: runs the command in the work directory and compares
# its results with expected/NAME. A script with a check of its own (running one
# program with its arguments) defines it after sourcing this file.
check() {
  local name=$1
  shift
  (cd "$work" && "$@" >out 2>err </dev/null; echo $? >status)
  results >"$work/result"
  compare "$name" "$*"
}
