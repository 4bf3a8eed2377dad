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
# The manual pages are linted with groff; the Debian package computes its
# dependencies with dpkg-shlibdeps, which cpack finds the binaries for with file.
command -v groff >/dev/null || packages+=(groff-base)
command -v dpkg-shlibdeps >/dev/null || packages+=(dpkg-dev)
command -v file >/dev/null || packages+=(file)
# libclang (C interface and its compiler headers) for sdfdump --check, nlohmann-json for its report.
ls /usr/lib/llvm-*/include/clang-c/Index.h >/dev/null 2>&1 || packages+=(libclang-dev)
# clang's C++ library, for whole record layouts (tools/c/offsets.cpp).
ls /usr/lib/llvm-*/lib/libclang-cpp.so >/dev/null 2>&1 || packages+=(libclang-cpp14-dev)
# The browser tests of the layout pages: chromium driven from node, and the
# mingw-w64 headers whose windows.h listing makes the big page.
command -v chromium >/dev/null || packages+=(chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
[ -f /usr/share/mingw-w64/include/windows.h ] || packages+=(mingw-w64-i686-dev)
[ -f /usr/include/nlohmann/json.hpp ] || packages+=(nlohmann-json3-dev)
# The test that kills vx at each system call on its definition file.
command -v strace >/dev/null || packages+=(strace)
# The re-run on a full btrfs loop mount (skipped where loop devices or mount are refused).
command -v mkfs.btrfs >/dev/null || packages+=(btrfs-progs)
# The consumer test builds the listing form with both the Makefile and the Ninja generator.
command -v ninja >/dev/null || packages+=(ninja-build)
# The real-bytes test takes the .data of objects that clang compiles, with binutils' objcopy and nm.
command -v objcopy >/dev/null && command -v nm >/dev/null || packages+=(binutils)
# The C checks compiled against real headers of the 32-bit target (e2e/tools/clang_corpus).
i386_headers=(/usr/include/i386-linux-gnu/sys/stat.h:libc6-dev:i386 /usr/include/linux/input.h:linux-libc-dev:i386
              /usr/include/zlib.h:zlib1g-dev:i386 /usr/include/png.h:libpng-dev:i386
              /usr/include/sqlite3.h:libsqlite3-dev:i386 /usr/include/X11/Xlib.h:libx11-dev:i386)
for entry in "${i386_headers[@]}"; do
  header=${entry%%:*}
  if [ ! -f "$header" ] || ! dpkg -S "$header" 2>/dev/null | grep -q ':i386'; then
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    packages+=("${entry#*:}")
  fi
done
if [ ${#packages[@]} -gt 0 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${packages[@]}"
fi
