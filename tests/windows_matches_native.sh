#!/usr/bin/env bash
# Runs the native linepik and linepik.exe on the same directories and
# compares what they write: standard output, whether a diagnostic went to
# standard error, every file left behind, and the exit status. A one-line data file fixes
# the choice, so the clock cannot make the two runs differ.
#   tests/windows_matches_native.sh NATIVE_LINEPIK LINEPIK_EXE RUNNER...
# RUNNER is the command that starts a Windows program here (wine).
set -euo pipefail
native=$(realpath "$1")
exe=$(realpath "$2")
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

config() { printf '%s\r\n' Thought "$1" "$2" "$3" 'Screen of the night' 'For Tonight' "$4" b.cyan >LINEPIK.CFG; }

# Each case changes the example's directory, run from inside it.
cases=(
  "example:"
  "both screens in one file:config LINES.DAT SCREEN.TXT SCREEN.TXT b.yellow"
  "bad colour:config LINES.DAT SCREEN.ANS SCREEN.TXT mauve"
  "no screen named:config LINES.DAT '' '' b.yellow"
  "missing data file:rm LINES.DAT"
  "empty data file:printf '\\x1aA line\\r\\n' >LINES.DAT"
  "LF-only line ends:printf 'one\\ntwo\\nthree' >LINES.DAT"
  "long line:head -c 32766 /dev/zero | tr '\\0' x >LINES.DAT"
  "high bytes:printf '\\x82t\\xe9 \\xc9\\xcd\\xbb\\r\\n' >LINES.DAT"
  "screen in a missing folder:config LINES.DAT missing/SCREEN.ANS SCREEN.TXT b.yellow"
  "no configuration:rm LINEPIK.CFG"
)

for entry in "${cases[@]}"; do
  name=${entry%%:*}
  change=${entry#*:}
  base=$scratch/base
  rm -rf "$base" "$scratch/native" "$scratch/windows"
  mkdir -p "$base"
  cp "$source_dir/examples/LINEPIK.CFG" "$base/"
  head -n 1 "$source_dir/examples/LINES.DAT" >"$base/LINES.DAT"
  printf 'old ansi\r\n' >"$base/SCREEN.ANS"
  (cd "$base" && eval "$change")
  cp -r "$base" "$scratch/native"
  cp -r "$base" "$scratch/windows"
  native_status=0
  windows_status=0
  (cd "$scratch/native" && "$native" >../native.out 2>../native.err </dev/null) || native_status=$?
  (cd "$scratch/windows" && "$@" "$exe" >../windows.out 2>../windows.err </dev/null) || windows_status=$?
  verdict=same
  cmp -s "$scratch/native.out" "$scratch/windows.out" || verdict="standard output differs"
  [ -s "$scratch/native.err" ] && native_err=1 || native_err=0
  [ -s "$scratch/windows.err" ] && windows_err=1 || windows_err=0
  [ "$native_err" = "$windows_err" ] || verdict="only one wrote a diagnostic"
  diff -r "$scratch/native" "$scratch/windows" >/dev/null || verdict="the files differ"
  [ "$native_status" = "$windows_status" ] || verdict="exit status $native_status natively, $windows_status on Windows"
  echo "$name: $verdict, exit status $native_status"
  [ "$verdict" = same ] || failed=1
done
exit $failed
