#!/usr/bin/env bash
# Runs the program under valgrind memcheck on the shipped example and on two
# failing runs; any memory error or leak fails.
#   tests/valgrind_run.sh VALGRIND LINEPIK EXAMPLES
set -euo pipefail
valgrind=$1 linepik=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
suppressions=$(cd "$(dirname "$0")" && pwd)/valgrind.supp

memcheck() {
  (cd "$1" && "$valgrind" -q --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all --suppressions="$suppressions" "$linepik" > out.txt 2> memcheck.txt) || {
    echo "memcheck failed in $2:"; cat "$1/memcheck.txt"; exit 1; }
  grep -q "$3" "$1/out.txt" || { echo "unexpected console in $2:"; cat "$1/out.txt"; exit 1; }
}

cp -r "$examples" "$work/example"
memcheck "$work/example" "the example" "DONE"

mkdir "$work/empty"
memcheck "$work/empty" "a run without LINEPIK.CFG" "Cannot open LINEPIK.CFG"

cp -r "$examples" "$work/full"
sed -i 's|SCREEN.TXT|/dev/full|' "$work/full/LINEPIK.CFG"
memcheck "$work/full" "a MONO screen on /dev/full" "Cannot open .DAT"
echo "memcheck clean on 3 runs"
