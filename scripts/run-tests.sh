#!/usr/bin/env bash
# Builds vx and runs every unit and end-to-end test.
# With --sanitize the same tests run on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Under CI (the variable CI set and not "false") every compiler warning of the
# tests' build is an error (VX_WERROR), and the sources are also built so with
# the other compiler (clang++ or g++) in build-other: the build stays free of
# warnings with both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build
options=()
if [ "${1:-}" = --sanitize ]; then
  build=build-sanitize
  options=(-DVX_SANITIZE=ON)
fi
ci=
if [ -n "${CI:-}" ] && [ "${CI:-}" != false ] && [ "$build" = build ]; then
  ci=1
  options+=(-DVX_WERROR=ON)
else
  options+=(-DVX_WERROR=OFF)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ -n "$ci" ]; then
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  other=clang++
  case $(basename "$compiler") in *clang*) other=g++ ;; esac
  CXX=$other cmake -S . -B build-other -DVX_WERROR=ON >/dev/null
  cmake --build build-other -j "$(nproc)"
fi
cd "$build"
ctest --output-on-failure -j "$(nproc)"
