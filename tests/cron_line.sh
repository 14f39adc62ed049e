#!/usr/bin/env bash
# Runs the README's cron line, taken from README.md itself, as cron would
# (sh -c, a bare environment), with linepik and logger replaced by stubs
# that record that they ran: the delay must parse, the run must start in
# the screens' folder, and only its standard error may reach the log.
#   tests/cron_line.sh gnu      the line under dash and bash with this
#                               machine's tools (GNU coreutils)
#   tests/cron_line.sh busybox  the line under busybox sh with only
#                               BusyBox's applets on PATH
# Exit status 77 (skipped) when busybox is not installed.
set -euo pipefail
tools=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
readme=$source_dir/README.md

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

lines=$(grep -E '^\*/10( \*){4} ' "$readme") || fail "no cron line (*/10 * * * * ...) in README.md"
[ "$(wc -l <<<"$lines")" -eq 1 ] || fail "more than one cron line in README.md: $lines"
echo "README.md: $lines"
# The manual page gives the same line, in roff.
in_manual=$(grep -E '^\*/10( \*){4} ' "$source_dir/man/linepik.1" | sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g") || true
[ "$in_manual" = "$lines" ] || fail "man/linepik.1 gives another cron line: $in_manual"
# cron makes a newline of every % in a command.
[[ $lines != *%* ]] || fail "the cron line holds a %, which cron turns into a newline"
command=$(sed -E 's/^([^ ]+ ){5}//' <<<"$lines")
# The delay is up to nine minutes in hundredths: here up to one second.
[ "$(grep -o 54000 <<<"$command" | wc -l)" -eq 1 ] || fail "the delay's bound 54000 (nine minutes) is not in the line once"
for word in /srv/screens /usr/bin/linepik; do
  [[ $command == *"$word "* ]] || fail "the line does not name $word"
done

screens=$scratch/screens
stubs=$scratch/stubs
mkdir -p "$screens" "$stubs"
# A run prints its progress on standard output and its causes on standard
# error; the stub prints one line of each.
cat >"$stubs/linepik" <<EOF
#!/bin/sh
pwd >>"$scratch/ran"
echo "  DONE.............."
echo "linepik: warning: the stub's cause" >&2
EOF
cat >"$stubs/logger" <<EOF
#!/bin/sh
echo "logger \$*" >>"$scratch/logged"
cat >>"$scratch/logged"
EOF
chmod +x "$stubs/linepik" "$stubs/logger"
command=${command//54000/100}
command=${command//\/srv\/screens/$screens}
command=${command//\/usr\/bin\/linepik/$stubs\/linepik}

# run NAME PATH SHELL: the line once under SHELL, then what it left.
run() {
  rm -f "$scratch/ran" "$scratch/logged"
  local status=0
  (cd "$scratch" && env -i HOME="$scratch" PATH="$2" "$3" -c "$command") >"$scratch/out" 2>&1 || status=$?
  [ ! -s "$scratch/out" ] || { cat "$scratch/out"; fail "$1: the line printed, which cron would mail"; }
  [ "$status" -eq 0 ] || fail "$1: exit status $status"
  [ -f "$scratch/ran" ] || { cat "$scratch/logged" 2>/dev/null || true; fail "$1: linepik did not run"; }
  [ "$(cat "$scratch/ran")" = "$screens" ] || fail "$1: linepik ran in $(cat "$scratch/ran"), not $screens"
  printf '%s\n' "logger -t linepik" "linepik: warning: the stub's cause" | cmp -s - "$scratch/logged" ||
    { cat "$scratch/logged" 2>/dev/null || true; fail "$1: the log is not standard error alone, tagged linepik"; }
  echo "$1: linepik ran in the screens' folder, its standard error alone logged"
}

case $tools in
  gnu)
    sleep --version | grep -q GNU || fail "sleep here is not GNU coreutils'"
    for shell in dash bash; do
      command -v "$shell" >/dev/null || { echo "$shell not found: not run under it"; continue; }
      run "$shell" "$stubs:/usr/bin:/bin" "$(command -v "$shell")"
    done
    ;;
  busybox)
    busybox=$(command -v busybox) || { echo "busybox not found (apt-get install -y busybox): skipped"; exit 77; }
    applets=$scratch/applets
    mkdir "$applets"
    for applet in $("$busybox" --list); do ln -s "$busybox" "$applets/$applet"; done
    [ -x "$applets/sh" ] || fail "this busybox has no sh"
    run "busybox sh" "$stubs:$applets" "$applets/sh"
    ;;
  *) fail "tools: gnu or busybox, not $tools" ;;
esac
