#!/usr/bin/env bash
# Runs the program under valgrind memcheck on the shipped example and on two
# failing runs; any memory error or leak fails.
#   tests/valgrind_run.sh VALGRIND LINEPIK EXAMPLES
set -euo pipefail
valgrind=$1 linepik=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
suppressions=$(cd "$(dirname "$0")" && pwd)/valgrind.supp

# memcheck DIR WHAT CONSOLE STATUS: the run in DIR must show CONSOLE and
# end with the program's own STATUS; memcheck's errors end it with 99.
memcheck() {
  local status=0
  (cd "$1" && "$valgrind" -q --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --suppressions="$suppressions" "$linepik" > out.txt 2> memcheck.txt) || status=$?
  [ "$status" = "$4" ] || { echo "memcheck failed in $2 (exit status $status):"; cat "$1/memcheck.txt"; exit 1; }
  grep -q "$3" "$1/out.txt" || { echo "unexpected console in $2:"; cat "$1/out.txt"; exit 1; }
}

cp -r "$examples" "$work/example"
memcheck "$work/example" "the example" "DONE" 0

mkdir "$work/empty"
memcheck "$work/empty" "a run without LINEPIK.CFG" "Cannot open LINEPIK.CFG" 1

cp -r "$examples" "$work/full"
sed -i 's|SCREEN.TXT|/dev/full|' "$work/full/LINEPIK.CFG"
memcheck "$work/full" "a MONO screen on /dev/full" "Cannot open .DAT" 1
echo "memcheck clean on 3 runs"
