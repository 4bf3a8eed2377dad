#!/usr/bin/env bash
# Builds the Debian package of the build tree with cpack and checks it without
# installing it: its fields (computed library dependencies among them), its
# file list and modes, and commands that run from the unpacked tree.
# usage: debian_package.sh BUILD VERSION
set -u
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1 || { echo "FAIL cpack:"; cat "$work/log"; exit 1; }
deb=$work/vx_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL no package $deb:"; ls "$work"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vx ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Description | grep -q 'structure definition file' || fail "Description: $(field Description)"
depends=", $(field Depends),"
for library in libc6 libstdc++6 libclang-common-14-dev; do
  [[ $depends == *", $library "* || $depends == *", $library,"* ]] || fail "Depends lacks $library: $(field Depends)"
done

# The files with their modes and owners, directories left out.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | LC_ALL=C sort >"$work/contents"
{
  for command in sdfdump vx vx-header; do echo "-rwxr-xr-x root/root ./usr/bin/$command"; done
  for file in lib/cmake/vx/vxConfig.cmake lib/cmake/vx/vxConfigVersion.cmake lib/cmake/vx/vxDefinitionFile.cmake \
              lib/cmake/vx/vxTargets.cmake share/doc/vx/README.md share/doc/vx/prelude.h \
              share/man/man1/sdfdump.1.gz share/man/man1/vx.1.gz share/man/man1/vx-header.1.gz; do
    echo "-rw-r--r-- root/root ./usr/$file"
  done
  echo "-rwxr-xr-x root/root ./usr/bin/vx-listing"
  echo "-rw-r--r-- root/root ./usr/share/man/man1/vx-listing.1.gz"
} | LC_ALL=C sort >"$work/expected"
grep -v 'vxTargets-' "$work/contents" | diff "$work/expected" - || fail "package contents (expected, actual) above"
grep -q '^-rw-r--r-- root/root ./usr/lib/cmake/vx/vxTargets-[a-z]*\.cmake$' "$work/contents" || fail "no targets file of the build type"

dpkg-deb -x "$deb" "$work/root"
out=$("$work/root/usr/bin/sdfdump" --version) || fail "unpacked sdfdump --version: status $?"
[ "$out" = "sdfdump (vx) $version" ] || fail "unpacked sdfdump --version printed '$out'"
grep -q '_IMPORT_PREFIX}/bin/vx"' "$work/root/usr/lib/cmake/vx/"vxTargets-*.cmake || fail "vx::vx is not imported from bin/vx"
grep -q '_IMPORT_PREFIX}/bin/vx-header"' "$work/root/usr/lib/cmake/vx/"vxTargets-*.cmake ||
  fail "vx::vx-header is not imported from bin/vx-header"

[ "$failed" = 0 ] && echo PASS
exit "$failed"
