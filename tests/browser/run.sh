#!/usr/bin/env bash
# Runs one suite of browser tests of the pages that sdfdump --html writes, in
# Debian's chromium driven by puppeteer-core (installed here from the lock file;
# it downloads no browser). Skipped (status 77) where node or chromium is missing.
#
# usage: run.sh VX SDFDUMP SUITE ARTIFACTS
#   SUITE      layout, diff or windows: the file SUITE.test.mjs beside this script
#   ARTIFACTS  where the screenshots are kept
# CHROMIUM may name the browser; else chromium is looked up on PATH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 4 ] || { sed -n '6,9p' "$0" >&2; exit 2; }
vx=$(realpath "$1") sdfdump=$(realpath "$2") suite=$3 artifacts=$(realpath -m "$4")

command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
command -v npm >/dev/null || { echo "SKIP: npm is not installed"; exit 77; }
chromium=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] || { echo "SKIP: chromium is not installed"; exit 77; }
[ -x "$chromium" ] || { echo "SKIP: chromium not found at $chromium"; exit 77; }

# puppeteer-core from the lock file, installed once for all suites that start together.
installed() { cmp -s "$here/package-lock.json" "$here/node_modules/.installed-lock.json"; }
if ! installed; then
  (
    flock 9
    if ! installed; then
      (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
      cp "$here/package-lock.json" "$here/node_modules/.installed-lock.json"
    fi
  ) 9>"$here/.install.lock"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sdf-browser-$suite.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VX=$vx SDFDUMP=$sdfdump WORK=$work ARTIFACTS=$artifacts CHROMIUM=$chromium REPO=$(dirname "$(dirname "$here")")
cd "$here"
node --test "$suite.test.mjs"
