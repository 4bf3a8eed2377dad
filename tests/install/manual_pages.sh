#!/usr/bin/env bash
# Lints manual pages: groff reports no warning of any kind, every page has the
# usual sections in their usual order, no placeholder is left unfilled, and
# the quotes of each macro line come in pairs.
# usage: manual_pages.sh PAGE...
set -u
failed=0
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
for page in "$@"; do
  name=$(basename "$page")
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL $name: groff warns:"; echo "$warnings"; failed=1; }
  grep -n '@[A-Z_]*@' "$page" && { echo "FAIL $name: placeholder left"; failed=1; }
  # A macro line's quotes come in pairs (groff does not warn of a stray one: it shows it).
  stray=$(sed 's/\\"//g' "$page" | awk '/^\./ { n = gsub(/"/, "\""); if (n % 2) print NR ": " $0 }')
  [ -z "$stray" ] || { echo "FAIL $name: a stray quote:"; echo "$stray"; failed=1; }
  # The headings of the page in order, the usual ones among them.
  found=$(sed -n 's/^\.SH *"\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | grep -Fx -f <(printf '%s\n' "${sections[@]}"))
  if [ "$found" != "$(printf '%s\n' "${sections[@]}")" ]; then
    echo "FAIL $name: sections (expected, found):"; diff <(printf '%s\n' "${sections[@]}") <(echo "$found"); failed=1
  fi
done
[ "$failed" = 0 ] && echo PASS
exit "$failed"
