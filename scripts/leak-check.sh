#!/usr/bin/env bash
# Runs every end-to-end case with vx under valgrind and fails on any definite
# leak or memory error. Memory that is still reachable at exit (the tables,
# the source and the member arrays, kept to the end of a run on purpose) is fine.
# usage: leak-check.sh [--limits]   (--limits: the limit tests as well, under valgrind too)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-leak
if ! command -v valgrind >/dev/null; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q valgrind
fi
bash scripts/install-deps.sh
# valgrind needs a build without the sanitizers.
cmake -S . -B "$build" -DVX_SANITIZE=OFF -DVX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vx sdfdump

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/logs"
# The cases run this wrapper in place of vx. Its reports go to one log file per
# process, so that standard error stays empty and the cases compare as usual;
# a memory error or a definite leak also makes vx end with status 99.
cat > "$work/vx" <<EOF
#!/usr/bin/env bash
exec valgrind -q --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \\
  --log-file="$work/logs/vx.%p.log" "$build/vx" "\$@"
EOF
chmod +x "$work/vx"

failed=0
cases=0
while IFS= read -r args_file; do
  case_dir=$(dirname "$args_file")
  cases=$((cases + 1))
  if ! output=$(bash tests/e2e/run_case.sh "$work/vx" "$build/sdfdump" "$case_dir" 2>&1); then
    echo "FAIL ${case_dir#tests/e2e/cases/}"
    printf '%s\n' "$output" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done < <(find tests/e2e/cases -name args | LC_ALL=C sort)
echo "leak check: $cases cases run under valgrind"

if [ "${1:-}" = --limits ]; then
  python3 tests/e2e/limits.py "$work/vx" "$build/sdfdump" || failed=$((failed + 1))
fi

# Every report of valgrind, whether or not its case failed for another reason.
reports=0
for log in "$work"/logs/*.log; do
  [ -s "$log" ] || continue
  reports=$((reports + 1))
  echo "valgrind report ($(basename "$log")):"
  sed 's/^/    /' "$log"
done
if [ "$failed" -ne 0 ] || [ "$reports" -ne 0 ]; then
  echo "leak check failed: $failed failing runs, $reports valgrind reports"
  exit 1
fi
echo "leak check passed: no memory error and no definite leak"
