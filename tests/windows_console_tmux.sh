#!/usr/bin/env bash
# linepik.exe at wine's console in a tmux pane: the banner and the message
# colours as the console shows them, keys that end pauses and stay in the
# console's input for the next program, and Ctrl-C ending the run.
# Usage: windows_console_tmux.sh LINEPIK_EXE RUNNER...; RUNNER starts a
# Windows program (wine). Exits 77 (skipped) when tmux is missing.
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
exe=$(realpath "$1")
shift
runner=$(printf '%q ' "$@")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
tmx() { tmux -S "$work/tmux.socket" -f /dev/null "$@"; }
trap 'tmx kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
unset TMUX

fail() {
  echo "FAIL: $*"
  echo "--- the pane:"
  tmx capture-pane -p -e | cat -v
  exit 1
}
wait_for() {  # up to 30 s for a text on the screen
  for _ in $(seq 300); do
    tmx capture-pane -p | grep -qF -- "$1" && return
    sleep 0.1
  done
  fail "never shown: $1"
}
# Presses a key 0.3 s into a pause, then waits for what follows the pause.
press_then() {
  sleep 0.3
  tmx send-keys "${@:2}"
  wait_for "$1"
}
# The colour parameters at the start of the pane line holding text $1 must
# match the pattern $2.
expect_colour() {
  local line params="" rest
  line=$(tmx capture-pane -p -e | grep -F -- "$1" | head -n 1)
  rest=$line
  while [[ $rest =~ ^$'\e'\[([0-9\;]*)m(.*)$ ]]; do
    params+="${params:+;}${BASH_REMATCH[1]}"
    rest=${BASH_REMATCH[2]}
  done
  [[ $params =~ ^($2)$ ]] || fail "line '$1' has colours '$params', not $2"
}

mkdir "$work/run"
cp "$source_dir/examples/LINEPIK.CFG" "$source_dir/examples/LINES.DAT" "$work/run/"
windows_exe="Z:${exe//\//\\}"
# After the run, the next program in the console reads what was typed.
printf '@echo off\r\n%s\r\nset /p typed=\r\necho TYPED=[%%typed%%]\r\n' "$windows_exe" >"$work/run/go.bat"
tmx new-session -d -x 100 -y 40 -c "$work/run" "bash --norc --noprofile"
tmx send-keys -l "$runner cmd /c go.bat; echo BATCH-END"
tmx send-keys Enter

wait_for "Ver. 2.0U"
start=$(date +%s%N)
press_then "ANSI screen finished" x
press_then "MONO screen finished" y
press_then "DONE" z
done_ms=$(( ($(date +%s%N) - start) / 1000000 ))
press_then "TYPED=" Enter
wait_for "BATCH-END"
tmx capture-pane -p | grep -qxF "TYPED=[xyz]" || fail "the keys did not stay for the next program"
# Unshortened, the three pauses before DONE take 5 s.
(( done_ms < 4000 )) || fail "the pauses were not cut short: ${done_ms} ms to DONE"
# Light cyan from the empty line before the banner on; tmux shows a colour
# only where it changes.
[ "$(tmx capture-pane -p -e | head -n 1)" = $'\e[96m' ] || fail "the banner is not light cyan"
expect_colour "Ver. 2.0U" ""
expect_colour "ANSI screen finished" "33"      # brown
expect_colour "MONO screen finished" "35"      # magenta
expect_colour "DONE......" "39|"               # white: the console's own
expect_colour "TYPED=" "39|"                   # the console's colours again
tmx send-keys -l "clear"
tmx send-keys Enter
sleep 0.5

# Ctrl-C during the pause after the brown line ends the run: the handler
# puts the console back and leaves the ending to the system. (Wine's
# console goes with the process, so what the restore does shows only in
# the tests against the fake console.)
rm -f "$work/run/SCREEN.TXT"
tmx send-keys -l "$runner $(printf %q "$exe"); echo AFTER-CTRL-C"
tmx send-keys Enter
wait_for "ANSI screen finished"
sleep 0.3
tmx send-keys C-c
wait_for "AFTER-CTRL-C"
tmx capture-pane -p | grep -qF "MONO screen finished" && fail "the run went on after Ctrl-C"
[ ! -e "$work/run/SCREEN.TXT" ] || fail "a MONO screen was written after Ctrl-C"
echo "console runs passed: pauses cut short, ${done_ms} ms to DONE"
