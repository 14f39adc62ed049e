#!/usr/bin/env bash
# examples/linepik-task.cmd as Task Scheduler starts it (cmd /c), with its
# two folders set to a scratch one and this build's linepik.exe, and
# without its random delay: the task's exit status is the run's, 0 after
# a run that succeeded and 1 after a failed one, and the run's causes and
# warnings alone are appended to linepik.log in the screens' folder: a run
# that succeeds adds nothing.
#   tests/windows_task_cmd.sh LINEPIK_EXE RUNNER...
# RUNNER is the command that starts a Windows program here (wine).
set -euo pipefail
exe=$(realpath "$1")
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The path as wine names it, written for a sed replacement.
windows_path() {
  local path="Z:${1//\//\\}"
  path=${path//\\/\\\\}
  printf '%s' "${path//&/\\&}"
}
sed -e "s|^set \"SCREENS=.*\"\r\$|set \"SCREENS=$(windows_path "$scratch/screens")\"\r|" \
    -e "s|^set \"LINEPIK=.*\"\r\$|set \"LINEPIK=$(windows_path "$exe")\"\r|" \
    -e '/^powershell /d' "$source_dir/examples/linepik-task.cmd" >"$scratch/task.cmd"
[ "$(grep -c 'SCREENS=Z:' "$scratch/task.cmd")" -eq 1 ] && [ "$(grep -c 'LINEPIK=Z:' "$scratch/task.cmd")" -eq 1 ] ||
  fail "the folders were not found at the top of linepik-task.cmd"
! grep -q '^powershell ' "$scratch/task.cmd" || fail "the delay is still there"

# task WHAT STATUS LOG: runs the task twice; its status must be STATUS
# and linepik.log must hold a line matching the pattern LOG for each run
# ("" for nothing at all).
task() {
  local status run line lines=0
  rm -f "$scratch/screens/linepik.log"
  for run in 1 2; do
    status=0
    (cd "$scratch" && "${runner[@]}" cmd /c task.cmd >"$scratch/cmd.out" 2>&1 </dev/null) || status=$?
    [ "$status" = "$2" ] || { cat "$scratch/cmd.out"; fail "$1: exit status $status, not $2"; }
  done
  touch "$scratch/screens/linepik.log"
  while IFS= read -r line; do
    # shellcheck disable=SC2053 # the pattern is meant
    [[ -n $3 && $line == $3 ]] || { cat "$scratch/screens/linepik.log"; fail "$1: linepik.log holds $line"; }
    lines=$((lines + 1))
  done <"$scratch/screens/linepik.log"
  [ "$lines" -eq "$([ -z "$3" ] && echo 0 || echo 2)" ] ||
    { cat "$scratch/screens/linepik.log"; fail "$1: linepik.log holds $lines lines, not one a run"; }
  echo "$1: exit status $status, linepik.log $([ -n "$3" ] && echo "a cause a run" || echo empty)"
}
runner=("$@")
mkdir "$scratch/screens"
cp "$source_dir/examples/LINEPIK.CFG" "$source_dir/examples/LINES.DAT" "$scratch/screens/"
task "the example" 0 ""
rm "$scratch/screens/LINEPIK.CFG"
task "no LINEPIK.CFG" 1 "linepik: cannot open LINEPIK.CFG: *; looked for in the current directory, Z:*screens"
