#!/usr/bin/env bash
# examples/linepik-task.cmd as Task Scheduler starts it (cmd /c), with its
# two folders set to a scratch one and this build's linepik.exe, and
# without its random delay: the task's exit status is the run's, 0 after
# a run that succeeded and 1 after a failed one, and the run's output is
# appended to linepik.log in the screens' folder.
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

# task WHAT STATUS LOG_LINE: runs the task; its status must be STATUS and
# linepik.log must hold LOG_LINE.
task() {
  local status=0
  rm -f "$scratch/screens/linepik.log"
  (cd "$scratch" && "${runner[@]}" cmd /c task.cmd >"$scratch/cmd.out" 2>&1 </dev/null) || status=$?
  [ "$status" = "$2" ] || { cat "$scratch/cmd.out"; fail "$1: exit status $status, not $2"; }
  grep -qxF -- "$3" "$scratch/screens/linepik.log" ||
    { cat "$scratch/screens/linepik.log"; fail "$1: linepik.log has no line $3"; }
  echo "$1: exit status $status"
}
runner=("$@")
mkdir "$scratch/screens"
cp "$source_dir/examples/LINEPIK.CFG" "$source_dir/examples/LINES.DAT" "$scratch/screens/"
task "the example" 0 "  DONE.............."
rm "$scratch/screens/LINEPIK.CFG"
task "no LINEPIK.CFG" 1 "  ERROR ! Cannot open LINEPIK.CFG file."
