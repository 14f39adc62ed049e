#!/usr/bin/env bash
# build/linepik with one failing fsync, injected by strace: the ANSI
# screen's own sync (the old screen stays, the run fails with the cause),
# then the sync of its directory after the rename (the new screen is in
# place: the run finishes and warns). What the run says, and its exit
# status, match the disk.
# Usage: fsync_failure_strace.sh LINEPIK. Exits 77 (skipped) without strace
# or where ptrace is not allowed.
set -euo pipefail
command -v strace >/dev/null || { echo "strace is not installed: skipped"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
linepik=$(realpath "$1")
# A sanitizer build's leak check cannot run under ptrace.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lay_out() {
  rm -rf "$work/run" && mkdir "$work/run"
  printf 'Hello\r\nlines.dat\r\nscreen.ans\r\nscreen.txt\r\nMono first\r\nWorld\r\nb.white\r\ncyan\r\n' \
    >"$work/run/LINEPIK.CFG"
  printf 'A line\r\n' >"$work/run/lines.dat"
  printf 'old ANSI\r\n' >"$work/run/screen.ans"
  printf 'old MONO\r\n' >"$work/run/screen.txt"
}
fail() { echo "FAIL: $*"; exit 1; }

# The screens a run without a fault writes.
lay_out
(cd "$work/run" && "$linepik" >/dev/null 2>&1 </dev/null)
cp "$work/run/screen.ans" "$work/new.ans"
cp "$work/run/screen.txt" "$work/new.txt"

# The Nth fsync fails; what the run then says, and what is on the disk.
check() {
  local when=$1 expected_status=$2 last_out=$3 err=$4 ansi=$5 mono=$6
  lay_out
  local status=0
  (cd "$work/run" && strace -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when="$when" \
    "$linepik" >"$work/out" 2>"$work/err" </dev/null) || status=$?
  [ "$status" = "$expected_status" ] || fail "fsync $when: exit status $status"
  [ "$(tail -n 1 "$work/out")" = "$last_out" ] || fail "fsync $when: last line $(tail -n 1 "$work/out")"
  [ "$(cat "$work/err")" = "$err" ] || fail "fsync $when: standard error $(cat "$work/err")"
  cmp -s "$work/run/screen.ans" "$ansi" || fail "fsync $when: ANSI screen $(head -c 40 "$work/run/screen.ans")"
  cmp -s "$work/run/screen.txt" "$mono" || fail "fsync $when: MONO screen $(head -c 40 "$work/run/screen.txt")"
  if compgen -G "$work/run/.linepik-*.tmp" >/dev/null; then fail "fsync $when: a temporary is left"; fi
  echo "fsync $when fails: exit status $status, $(cat "$work/err")"
}
printf 'old ANSI\r\n' >"$work/old.ans"
printf 'old MONO\r\n' >"$work/old.txt"
check 1 1 "  Check to see if it exists and check .CFG, line 2." \
  "linepik: cannot save ANSI screen file screen.ans: Input/output error" "$work/old.ans" "$work/old.txt"
check 2 0 "  DONE.............." \
  "linepik: warning: ANSI screen file screen.ans is in place, but its directory could not be synced: Input/output error" \
  "$work/new.ans" "$work/new.txt"
check 4 0 "  DONE.............." \
  "linepik: warning: MONO screen file screen.txt is in place, but its directory could not be synced: Input/output error" \
  "$work/new.ans" "$work/new.txt"
echo "every injected fsync failure reported as what is on the disk"
