#!/usr/bin/env bash
# Makes the Windows ZIP package from a build folder, unpacks it and runs the
# unpacked linepik.exe on the unpacked example, as a user would.
#   tests/zip_package_runs.sh CPACK BUILD_DIR RUNNER...
# RUNNER is the command that starts a Windows program here (wine).
set -euo pipefail
cpack=$1
build=$(cd "$2" && pwd)
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && "$cpack" -G ZIP -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
zips=("$scratch"/out/*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "expected one .zip, got: ${zips[*]}"
echo "package: $(basename "${zips[0]}")"
(cd "$scratch" && cmake -E tar xf "${zips[0]}")
root=$(echo "$scratch"/linepik-*/)
for file in linepik.exe linepik.html linepik-check.exe linepik-check.html \
            examples/LINEPIK.CFG examples/LINES.DAT examples/linepik-task.cmd; do
  [ -f "$root/$file" ] || fail "missing $file"
done
# The systemd units are the Linux install's alone.
for file in examples/linepik.service examples/linepik.timer; do
  [ ! -e "$root/$file" ] || fail "the ZIP carries $file"
done
if [ -f "$source_dir/LICENSE" ]; then
  cmp "$source_dir/LICENSE" "$root/LICENSE" || fail "LICENSE missing or changed"
fi
grep -q '<html' "$root/linepik.html" || fail "linepik.html is no HTML page"
cmp "$source_dir/examples/LINEPIK.CFG" "$root/examples/LINEPIK.CFG" || fail "LINEPIK.CFG changed"
cmp "$source_dir/examples/LINES.DAT" "$root/examples/LINES.DAT" || fail "LINES.DAT changed"
# cmd.exe reads a batch file by CR LF lines.
[ "$(grep -c $'\r$' "$root/examples/linepik-task.cmd")" -eq "$(wc -l <"$root/examples/linepik-task.cmd")" ] ||
  fail "linepik-task.cmd has lines without CR LF"

work=$root/examples
# The packaged checker finds nothing wrong with the packaged example.
status=0
(cd "$work" && "$@" "$root/linepik-check.exe" >"$scratch/check.txt" 2>&1 </dev/null) || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/check.txt"; fail "linepik-check exit status $status"; }
grep -q "^linepik-check: no error, no warning: a run succeeds" "$scratch/check.txt" ||
  { cat "$scratch/check.txt"; fail "linepik-check's report"; }
status=0
(cd "$work" && "$@" "$root/linepik.exe" >"$scratch/out.txt" 2>"$scratch/err.txt" </dev/null) || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$scratch/err.txt" ] || { cat "$scratch/err.txt"; fail "standard error not empty"; }
grep -qx "  DONE.............." "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "no DONE line"; }
for screen in SCREEN.ANS SCREEN.TXT; do
  [ "$(grep -c $'\r$' "$work/$screen")" -eq 23 ] || fail "$screen is not 23 CR LF lines"
done
chosen=$(sed -n '13{s/\r$//;s/^ *//;p}' "$work/SCREEN.TXT")
tr -d '\r' <"$source_dir/examples/LINES.DAT" | grep -qxF -- "$chosen" || fail "chosen line '$chosen' is not in LINES.DAT"
echo "ran from the unpacked package; chose: $chosen"
