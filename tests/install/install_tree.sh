#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the tree: exactly the files
# expected (vx-listing's among them), the versions of
# sdfdump and vx-header, and manual pages that are compressed, carry the version and lint clean.
# usage: install_tree.sh BUILD PREFIX VERSION
set -u
build=$1 prefix=$2 version=$3
failed=0
fail() { echo "FAIL $*"; failed=1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL cmake --install"; exit 1; }

expected=(
  bin/sdfdump
  bin/vx
  lib/cmake/vx/vxConfig.cmake
  lib/cmake/vx/vxConfigVersion.cmake
  lib/cmake/vx/vxDefinitionFile.cmake
  lib/cmake/vx/vxTargets.cmake
  share/doc/vx/LICENSE
  share/doc/vx/README.md
  share/doc/vx/copyright
  share/doc/vx/prelude.h
  share/man/man1/sdfdump.1.gz
  share/man/man1/vx.1.gz
)
expected+=(bin/vx-listing share/man/man1/vx-listing.1.gz)
expected+=(bin/vx-header share/man/man1/vx-header.1.gz)
# The modes of sdfdump that read C, which sdfdump runs (it loads no libclang itself).
expected+=(libexec/vx/sdfdump-clang)
# The targets file of the build type (vxTargets-relwithdebinfo.cmake) is named by it.
actual=$(cd "$prefix" && find . -type f ! -name 'vxTargets-*.cmake' | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$actual" != "$wanted" ]; then
  fail "installed files (expected, actual):"; diff <(echo "$wanted") <(echo "$actual")
fi
ls "$prefix"/lib/cmake/vx/vxTargets-*.cmake >/dev/null 2>&1 || fail "no targets file of the build type"
for command in "$prefix"/bin/* "$prefix"/libexec/vx/*; do
  [ -x "$command" ] || fail "$command is not executable"
done

out=$("$prefix/bin/sdfdump" --version) || fail "sdfdump --version: status $?"
[ "$out" = "sdfdump (vx) $version" ] || fail "sdfdump --version printed '$out'"
out=$("$prefix/bin/vx-header" --version) || fail "vx-header --version: status $?"
[ "$out" = "vx-header (vx) $version" ] || fail "vx-header --version printed '$out'"
"$prefix/bin/vx" >/dev/null || fail "the installed vx without arguments: status $?"
# sdfdump needs no libclang of its own; --check runs the installed sdfdump-clang,
# which finds the installed vx (the dropped member is reported with vx's message).
ldd "$prefix/bin/sdfdump" | grep -q libclang && fail "the installed sdfdump loads libclang"
printf 'typedef struct _S {\n  int a;\n  signed int b : 3;\n} S;\n' >"$prefix/c.h"
(cd "$prefix" && PATH=/usr/bin:/bin bin/vx /f:c.h >/dev/null)
out=$(cd "$prefix" && PATH=/usr/bin:/bin bin/sdfdump --check c.sdf c.h 2>&1)
[[ $out == *"Unknown member on line 3"* ]] || fail "the installed sdfdump --check: $out"
rm -f "$prefix/c.h" "$prefix/c.sdf"

for page in "$prefix"/share/man/man1/*.1.gz; do
  name=$(basename "$page")
  gzip -t "$page" || { fail "$name is not gzip data"; continue; }
  zcat "$page" | grep -q "^\.TH .* \"vx $version\"" || fail "$name does not carry the version $version"
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$name: $warnings"
done

[ "$failed" = 0 ] && echo PASS
exit "$failed"
