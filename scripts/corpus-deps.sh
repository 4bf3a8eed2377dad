#!/usr/bin/env bash
# Installs the headers of the corpus (scripts/corpus.sh) on Debian amd64, as root:
# the mingw-w64 headers and the i386 -dev packages of glibc, the kernel and the
# library groups of tests/corpus/families. Quick and silent when all are present.
#
# The i386 packages are those that install beside the amd64 ones of a Debian
# machine without removing any (a library of both architectures must be of one
# version, so apt may bring the amd64 one up to the point release of the i386
# one). Left out for that reason: libgcrypt20-dev and libgpg-error-dev (one
# architecture at a time: the amd64 ones would be removed), libgl-dev,
# mesa-common-dev and libinput-dev (they pull in the i386 mesa stack).
set -euo pipefail
packages_i386=(
  libc6-dev linux-libc-dev                                     # glibc, kernel uapi
  zlib1g-dev liblzma-dev libbz2-dev libzstd-dev liblz4-dev     # compression
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev libgif-dev    # images
  libsqlite3-dev libdb-dev libgdbm-dev                         # databases
  libssl-dev nettle-dev                                        # cryptography
  libx11-dev libxext-dev libxrender-dev libxi-dev libxrandr-dev libxcb1-dev  # windowing
  libdrm-dev                                                   # graphics
  libevdev-dev libudev-dev                                     # input
)
packages_native=(mingw-w64-i686-dev clang)

# missing_packages: the packages of both lists that dpkg does not have installed, one per line.
missing_packages() {
  local wanted=()
  local package
  for package in "${packages_i386[@]}"; do wanted+=("$package:i386"); done
  wanted+=("${packages_native[@]}")
  for package in "${wanted[@]}"; do
    dpkg-query -W -f '${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || echo "$package"
  done
}

# add_i386: makes i386 a foreign architecture of dpkg when it is not one yet; 0 when it was added.
add_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 1
  dpkg --add-architecture i386
}

missing=$(missing_packages)
[ -n "$missing" ] || exit 0
added=0
add_i386 && added=1
# A new architecture needs its package lists; otherwise update only when an install fails for stale lists.
[ "$added" = 0 ] || apt-get update -q
# shellcheck disable=SC2086
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-remove $missing; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-remove $missing
fi
