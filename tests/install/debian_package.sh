#!/usr/bin/env bash
# Builds the Debian package of the build tree with cpack and checks it without
# installing it: its fields (computed library dependencies among them), its
# file list and modes, its copyright file, and commands that run from the
# unpacked tree.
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

# check_copyright DOCDIR: the copyright file is in Debian's machine-readable
# format, one paragraph for every file, and its license paragraph holds the
# text of the LICENSE beside it, the notice aside.
check_copyright() {
  local copyright=$1/copyright license=$1/LICENSE
  [ -f "$license" ] || { fail "no LICENSE in the documentation"; return; }
  grep -qx 'MIT License' "$license" && grep -qx 'Copyright (c) 2026 the vx developers' "$license" \
    || fail "LICENSE is not the MIT license of the vx developers"
  [ -f "$copyright" ] || { fail "no copyright file"; return; }
  [ "$(head -n 1 "$copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] \
    || fail "copyright: first line is not the Format field: $(head -n 1 "$copyright")"
  for line in 'Upstream-Name: vx' 'Files: *' 'Copyright: 2026 the vx developers' 'License: Expat'; do
    grep -qxF "$line" "$copyright" || fail "copyright lacks '$line'"
  done
  # Continuation lines begin with a space, and an empty one is " ."; the text
  # must be the license from its first paragraph on.
  diff <(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ \.$//; s/^ //') \
       <(sed -n '/^Permission is hereby granted/,$p' "$license") \
    || fail "copyright: the license paragraph differs from LICENSE (copyright, LICENSE) above"
  if grep -vn '^\(\|[A-Z][A-Za-z-]*: .*\| .*\)$' "$copyright"; then
    fail "copyright: lines above are neither a field, a continuation nor a paragraph break"
  fi
}
[ "$(field Package)" = vx ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Description | grep -q 'structure definition file' || fail "Description: $(field Description)"
# The long description reads as the sentences written in VxPackage.cmake, none of their characters lost
# (a semicolon there would be a list separator, which drops it), in lines of at most 79 characters.
written=$(sed -n '/^set(CPACK_PACKAGE_DESCRIPTION$/,/)$/p' "$(dirname "$0")/../../cmake/VxPackage.cmake" |
          sed -n 's/^ *"\(.*\)\(\\n\)\{0,1\}")\{0,1\}$/\1/p' | sed 's/\\n$//' | tr '\n' ' ' | sed 's/ *$//')
packaged=$(field Description | tail -n +2 | sed 's/^ //' | tr '\n' ' ' | sed 's/ *$//')
[ "$packaged" = "$written" ] || fail "the long description is not the one written (packaged, written):
$packaged
$written"
[[ $packaged == *. ]] || fail "the long description does not end a sentence: $packaged"
field Description | awk 'length > 79 { exit 1 }' || fail "a line of the description is longer than 79 characters"
depends=", $(field Depends),"
# vx-listing parses with libclang, which needs clang's headers and finds other targets' through clang.
for package in libc6 libstdc++6 libclang-common-14-dev clang; do
  [[ $depends == *", $package "* || $depends == *", $package,"* ]] || fail "Depends lacks $package: $(field Depends)"
done

# The files with their modes and owners, directories left out.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | LC_ALL=C sort >"$work/contents"
{
  for command in sdfdump vx vx-header; do echo "-rwxr-xr-x root/root ./usr/bin/$command"; done
  for file in lib/cmake/vx/vxConfig.cmake lib/cmake/vx/vxConfigVersion.cmake lib/cmake/vx/vxDefinitionFile.cmake \
              lib/cmake/vx/vxTargets.cmake share/doc/vx/LICENSE share/doc/vx/README.md \
              share/doc/vx/copyright share/doc/vx/prelude.h \
              share/man/man1/sdfdump.1.gz share/man/man1/vx.1.gz share/man/man1/vx-header.1.gz; do
    echo "-rw-r--r-- root/root ./usr/$file"
  done
  echo "-rwxr-xr-x root/root ./usr/bin/vx-listing"
  echo "-rwxr-xr-x root/root ./usr/libexec/vx/sdfdump-clang"
  echo "-rw-r--r-- root/root ./usr/share/man/man1/vx-listing.1.gz"
} | LC_ALL=C sort >"$work/expected"
grep -v 'vxTargets-' "$work/contents" | diff "$work/expected" - || fail "package contents (expected, actual) above"
grep -q '^-rw-r--r-- root/root ./usr/lib/cmake/vx/vxTargets-[a-z]*\.cmake$' "$work/contents" || fail "no targets file of the build type"

dpkg-deb -x "$deb" "$work/root"
check_copyright "$work/root/usr/share/doc/vx"
out=$("$work/root/usr/bin/sdfdump" --version) || fail "unpacked sdfdump --version: status $?"
[ "$out" = "sdfdump (vx) $version" ] || fail "unpacked sdfdump --version printed '$out'"
# The modes that read C run the helper that the package puts in libexec.
out=$("$work/root/usr/bin/sdfdump" --check /dev/null /dev/null 2>&1)
[[ $out == *"file shorter than its header"* ]] || fail "unpacked sdfdump --check does not reach sdfdump-clang: $out"
grep -q '_IMPORT_PREFIX}/bin/vx"' "$work/root/usr/lib/cmake/vx/"vxTargets-*.cmake || fail "vx::vx is not imported from bin/vx"
grep -q '_IMPORT_PREFIX}/bin/vx-header"' "$work/root/usr/lib/cmake/vx/"vxTargets-*.cmake ||
  fail "vx::vx-header is not imported from bin/vx-header"

[ "$failed" = 0 ] && echo PASS
exit "$failed"
