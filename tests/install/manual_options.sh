#!/usr/bin/env bash
# The manual pages say what the programs do: every option that a program's
# --help names is in its manual page, as the page reads when rendered.
# usage: manual_options.sh PROGRAM PAGE [PROGRAM PAGE]...
set -u
failed=0
while [ $# -ge 2 ]; do
  program=$1 page=$2
  shift 2
  text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
  # The options of the help's option column: "  -I DIR, -D NAME[=V], --target T" gives -I, -D, --target.
  options=$("$program" --help | sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/   .*//' | tr ',' '\n' |
            sed -n 's/^ *\(--\{0,1\}[A-Za-z][A-Za-z0-9-]*\).*/\1/p' | sort -u)
  [ -n "$options" ] || { echo "FAIL $(basename "$program"): no options read from --help"; failed=1; }
  for option in $options; do
    grep -qF -- "$option" <<<"$text" || { echo "FAIL $(basename "$page"): no $option, which --help names"; failed=1; }
  done
done
[ "$failed" = 0 ] && echo PASS
exit "$failed"
