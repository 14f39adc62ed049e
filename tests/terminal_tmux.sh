#!/usr/bin/env bash
# build/linepik in a tmux pane under a job-control shell: the screen and its
# colours as the terminal shows them, typed keys reaching the shell after
# the run, Ctrl-Z and fg, and a run in the background.
# Usage: terminal_tmux.sh LINEPIK. Exits 77 (skipped) when tmux is missing.
set -euo pipefail
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
linepik=$(realpath "$1")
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
# Waits up to 20 s for a text on the screen.
wait_for() {
  for _ in $(seq 200); do
    tmx capture-pane -p | grep -qF -- "$1" && return
    sleep 0.1
  done
  fail "never shown: $1"
}
modes() { stty -g -F "$tty"; }
wait_line_mode() {  # $1: "on" or "off"
  local want=icanon
  [[ $1 == off ]] && want=-icanon
  for _ in $(seq 200); do
    stty -a -F "$tty" | grep -qw -- "$want" && return
    sleep 0.1
  done
  fail "line mode never $1"
}
# Presses a key (tmux send-keys arguments) 0.3 s into a pause, then waits
# for the text that follows that pause.
press_then() {
  sleep 0.3
  tmx send-keys "${@:2}"
  wait_for "$1"
}
command_line() { tmx send-keys -l "$1"; tmx send-keys Enter; }
same_file() { cmp -s "$work/$1" "$work/$2" || fail "$1 and $2 differ: $(cat "$work/$1") / $(cat "$work/$2")"; }
# Line $1 of the captured pane: the colour sequences at its start, as
# parameters joined by ";", must match the pattern $2, and the rest be $3.
expect_line() {
  local got rest params=""
  got=$(sed -n "$1p" "$work/pane")
  rest=$got
  while [[ $rest =~ ^$'\e'\[([0-9\;]*)m(.*)$ ]]; do
    params+="${params:+;}${BASH_REMATCH[1]}"
    rest=${BASH_REMATCH[2]}
  done
  [[ $params =~ ^($2)$ && $rest == "$3" ]] ||
    fail "line $1 is $(printf %q "$got"), not colours $2 and $(printf %q "$3")"
}

printf '%s\r\n' Hello lines.dat screen.ans screen.txt "Mono first" World b.white cyan >"$work/LINEPIK.CFG"
printf 'A line\r\n' >"$work/lines.dat"
tmx new-session -d -x 80 -y 24 -c "$work" "env PS1='$ ' sh -i"
tty=$(tmx display-message -p '#{pane_tty}')
wait_for '$'

# 1. A run with a key in every pause; the shell then reads those keys.
command_line "stty -g > before; $linepik; stty -g > after; read -r k; echo \"got[\$k]\""
wait_for "Ver. 2.0U"
press_then "ANSI screen" -l a
press_then "MONO screen" -l b
press_then "DONE" -l c
press_then "got[abc]" Enter
same_file before after
tmx capture-pane -p -e >"$work/pane"
expect_line 1 "" ""
expect_line 2 "96;40" "  ╔═══════════════════════════════╗"
expect_line 3 "(96;40)?" "  ║  ┬   ─┬─ ┌─┐ ┌── ┌─┐ ─┬─ ┬ ┌  ║"
expect_line 4 "(96;40)?" "  ║  │    │  │ │ ├─  ├─┘  │  ├┬┘  ║"
expect_line 5 "(96;40)?" "  ║  └── ─┴─ ┴ ┴ └── ┴   ─┴─ ┴└─  ║"
expect_line 6 "(96;40)?" "  ║    from FENWICK ARDO WORKS    ║"
expect_line 7 "(96;40)?" "  ║           Ver. 2.0U           ║"
expect_line 8 "(96;40)?" "  ╚═══════════════════════════════╝"
expect_line 9 "33" "  ANSI screen finished........"
expect_line 10 "35" "  MONO screen finished........."
expect_line 11 "" ""
expect_line 12 "37" "  DONE.............."
# The colours are back to the terminal's own for what the shell writes.
expect_line 13 "0|39;49" "got[abc]"

# 2. Ctrl-Z gives the shell its terminal back as it was; fg resumes the run.
command_line "clear; $linepik; stty -g > after2; echo \"second-\$((1 + 1))\""
wait_for "Ver. 2.0U"
wait_line_mode off
tmx send-keys C-z
wait_for "Stopped"
modes >"$work/stopped"
same_file before stopped
command_line "fg"
wait_line_mode off
press_then "MONO screen" -l "#"  # the shell takes these keys as a comment
press_then "DONE" -l "#"
press_then "second-2" Enter
same_file before after2

# 3. A run in the background leaves the terminal to the shell and is not
# stopped for it; SIGTERM still ends it.
command_line "clear; $linepik & sleep 1; stty -g > during3; cut -d' ' -f3 /proc/\$!/stat > state3; kill \$!; wait; stty -g > after3; echo \"third-\$((1 + 2))\""
wait_for "third-3"
same_file before during3
same_file before after3
# Running, sleeping or waiting on the disk (a screen's sync) are all fine;
# stopped (T) is the fault.
grep -qx '[RSD]' "$work/state3" || fail "the background run was in state $(cat "$work/state3")"

# 4. A failed run: the message after the banner's empty line, the cause on
# standard error below it; a run with a warning: the warning below DONE.
mkdir "$work/empty" "$work/long"
cp "$work/LINEPIK.CFG" "$work/long/"
printf '%079d\r\n' 0 >"$work/long/lines.dat"
command_line "clear; cd empty; $linepik; cd ../long; $linepik; cd ..; clear; echo \"fourth-\$((2 + 2))\""
wait_for "linepik: cannot open"
tmx capture-pane -p -e >"$work/pane"
expect_line 8 "(96;40)?" "  ╚═══════════════════════════════╝"
expect_line 9 "" ""
expect_line 10 "37" "  ERROR ! Cannot open LINEPIK.CFG file."
expect_line 11 "(37)?" "  Make sure it exists in Dir. with .Exe"
sed -n 12p "$work/pane" | grep -q "^\(.\[37m\)\?linepik: cannot open LINEPIK.CFG: No such file or directory; looked for in the" ||
  fail "no cause on line 12"
wait_for "linepik: warning:"
tmx capture-pane -p -e >"$work/pane"
expect_line 12 "37" "  DONE.............."
sed -n 13p "$work/pane" | grep -q "^\(.\[37m\)\?linepik: warning: lines.dat: line 1 is 79 bytes long" ||
  fail "no warning on line 13"
wait_for "fourth-4"
echo "PASS"
