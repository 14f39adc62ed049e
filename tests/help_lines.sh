#!/usr/bin/env bash
# Runs `--help` of both programs: every line fits an 80-column terminal,
# and the checker's says where its report goes, since a plain
# `linepik-check | less` pages nothing.
#   tests/help_lines.sh LINEPIK LINEPIK_CHECK
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }
for program in "$@"; do
  help=$("$program" --help) || fail "$program --help exited with status $?"
  [ -n "$help" ] || fail "$program --help printed nothing"
  wide=$(awk 'length > 80 { print length ": " $0 }' <<<"$help")
  [ -z "$wide" ] || fail "$program --help has lines over 80 columns:"$'\n'"$wide"
done
checker_help=$("$2" --help)
[[ $checker_help == *"standard error"* && $checker_help == *"2>&1 | less"* ]] ||
  fail "$2 --help does not say that the report goes to standard error (2>&1 | less)"
echo "both --help texts fit 80 columns; the checker's names standard error"
