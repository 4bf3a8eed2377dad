#!/usr/bin/env bash
# Builds the named targets of the libFuzzer build (clang, VX_FUZZ) in build-fuzz/,
# installing clang's fuzzer runtime and the build's packages when they are missing.
# usage: fuzz-build.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang libclang-rt-dev
fi
bash scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVX_FUZZ=ON -DVX_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "$@"
