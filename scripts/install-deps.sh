#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when one is missing.
set -euo pipefail
packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v make >/dev/null || packages+=(make)
command -v python3 >/dev/null || packages+=(python3)
command -v clang >/dev/null || packages+=(clang)
[ -f /usr/include/gtest/gtest.h ] || packages+=(libgtest-dev)
# libclang (C interface and its compiler headers) for sdfdump --check, nlohmann-json for its report.
ls /usr/lib/llvm-*/include/clang-c/Index.h >/dev/null 2>&1 || packages+=(libclang-dev)
[ -f /usr/include/nlohmann/json.hpp ] || packages+=(nlohmann-json3-dev)
# The listing step (vx-listing) and the figures on real headers (scripts/real-headers.sh).
command -v clang-format >/dev/null || packages+=(clang-format)
[ -f /usr/share/mingw-w64/include/windows.h ] || packages+=(mingw-w64-i686-dev)
if [ ${#packages[@]} -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${packages[@]}"
fi
