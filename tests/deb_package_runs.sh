#!/usr/bin/env bash
# Makes the Debian package from a build folder, unpacks it into a scratch
# root and runs the unpacked program on the unpacked example, as a user
# who installed the package would.
#   tests/deb_package_runs.sh CPACK BUILD_DIR
# Exit status 77 (skipped) when dpkg-deb is not on the machine.
set -euo pipefail
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found: skipped"; exit 77; }
cpack=$1
build=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The record of the last `cmake --install` from this folder, which the
# uninstall target reads: making the package must not touch it.
manifest=$build/install_manifest.txt
manifest_before=$( [ -f "$manifest" ] && sha256sum <"$manifest" || echo none)
(cd "$build" && "$cpack" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
[ "$( [ -f "$manifest" ] && sha256sum <"$manifest" || echo none)" = "$manifest_before" ] ||
  fail "cpack changed $manifest"
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = linepik ] || fail "package name"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "Depends does not name libc6"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/linepik usr/share/man/man1/linepik.1.gz \
            usr/bin/linepik-check usr/share/man/man1/linepik-check.1.gz \
            usr/share/doc/linepik/copyright usr/share/doc/linepik/changelog.Debian.gz \
            usr/share/lintian/overrides/linepik \
            usr/share/doc/linepik/examples/LINEPIK.CFG usr/share/doc/linepik/examples/LINES.DAT \
            usr/share/doc/linepik/examples/linepik.service usr/share/doc/linepik/examples/linepik.timer; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
# Task Scheduler's file is the Windows ZIP's alone.
[ ! -e "$root/usr/share/doc/linepik/examples/linepik-task.cmd" ] || fail "the package carries linepik-task.cmd"
[ -x "$root/usr/bin/linepik" ] || fail "/usr/bin/linepik is not executable"
# The packaged manual page is the one in the tree, compressed.
gzip -dc "$root/usr/share/man/man1/linepik.1.gz" | cmp - "$source_dir/man/linepik.1" || fail "manual page differs"
gzip -dc "$root/usr/share/man/man1/linepik-check.1.gz" | cmp - "$source_dir/man/linepik-check.1" ||
  fail "linepik-check's manual page differs"
# The example is CR LF byte for byte; packing must not change a byte.
cmp "$source_dir/examples/LINEPIK.CFG" "$root/usr/share/doc/linepik/examples/LINEPIK.CFG" || fail "LINEPIK.CFG changed"
cmp "$source_dir/examples/LINES.DAT" "$root/usr/share/doc/linepik/examples/LINES.DAT" || fail "LINES.DAT changed"

work=$scratch/work
cp -r "$root/usr/share/doc/linepik/examples" "$work"
# The packaged checker finds nothing wrong with the packaged example.
status=0
"$root/usr/bin/linepik-check" "$work" >"$scratch/check.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/check.txt"; fail "linepik-check exit status $status"; }
grep -qx "linepik-check: no error, no warning: a run succeeds" "$scratch/check.txt" ||
  { cat "$scratch/check.txt"; fail "linepik-check's report"; }
status=0
(cd "$work" && "$root/usr/bin/linepik" >"$scratch/out.txt" 2>"$scratch/err.txt" </dev/null) || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$scratch/err.txt" ] || { cat "$scratch/err.txt"; fail "standard error not empty"; }
grep -qx "  DONE.............." "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "no DONE line"; }

# Both screens: 23 CR LF lines, and the chosen line is one of the data file's.
for screen in SCREEN.ANS SCREEN.TXT; do
  [ "$(grep -c $'\r$' "$work/$screen")" -eq 23 ] || fail "$screen is not 23 CR LF lines"
  [ "$(wc -l <"$work/$screen")" -eq 23 ] || fail "$screen is not 23 lines"
done
[ "$(head -c 3 "$work/SCREEN.ANS")" = $'\e[J' ] || fail "SCREEN.ANS does not begin with ESC [J"
chosen=$(sed -n '13{s/\r$//;s/^ *//;p}' "$work/SCREEN.TXT")
tr -d '\r' <"$work/LINES.DAT" | grep -qxF -- "$chosen" || fail "chosen line '$chosen' is not in LINES.DAT"
echo "ran from the unpacked package; chose: $chosen"
