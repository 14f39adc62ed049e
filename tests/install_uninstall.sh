#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, then the Debian package made in
# the same build folder, then `cmake --build --target uninstall`: the install
# leaves out the package's own files, cpack leaves the install's record
# alone, and uninstall removes exactly what the install put, the folders
# it made included.
#   tests/install_uninstall.sh CPACK BUILD_DIR
# The build folder's install_manifest.txt and install_folders_made.txt
# (the record of a real install) are put back at the end. They are renamed
# aside, not copied: after `sudo cmake --install` they are root's, and only
# a rename keeps them so and lets this test, run as the user, write its own
# in their place.
set -euo pipefail
cpack=$1
build=$(cd "$2" && pwd)
manifest=$build/install_manifest.txt
records=("$manifest" "$build/install_folders_made.txt")

scratch=$(mktemp -d)
for record in "${records[@]}"; do
  if [ -e "$record" ]; then mv "$record" "$record.saved-$$"; fi
done
restore() {
  for record in "${records[@]}"; do
    rm -f "$record"
    if [ -e "$record.saved-$$" ]; then mv "$record.saved-$$" "$record"; fi
  done
  rm -rf "$scratch"
}
trap restore EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix=$scratch/prefix
# A file of someone else's where the install puts its own: left alone.
mkdir -p "$prefix/share/doc/linepik" "$prefix/bin"
echo other >"$prefix/bin/other-program"
echo other >"$prefix/share/doc/linepik/NOTES"

(cd "$prefix" && find . -type d | sort) >"$scratch/folders_before.txt"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "install"; }
(cd "$prefix" && find . -type f | sort) >"$scratch/installed.txt"
for file in ./bin/linepik ./share/man/man1/linepik.1.gz ./share/doc/linepik/copyright \
            ./share/doc/linepik/examples/LINEPIK.CFG ./share/doc/linepik/examples/LINES.DAT \
            ./share/doc/linepik/examples/linepik.service ./share/doc/linepik/examples/linepik.timer; do
  grep -qxF "$file" "$scratch/installed.txt" || fail "not installed: $file"
done
# Task Scheduler's file is the Windows ZIP's alone.
! grep -F linepik-task.cmd "$scratch/installed.txt" || fail "the install carries linepik-task.cmd"
# Only the Debian package carries its changelog and lintian override.
! grep -E 'lintian|changelog' "$scratch/installed.txt" || fail "the package's own files went into $prefix"
cp "$manifest" "$scratch/manifest_after_install.txt"

if command -v dpkg-deb >/dev/null; then
  (cd "$build" && "$cpack" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
  cmp "$manifest" "$scratch/manifest_after_install.txt" || fail "cpack rewrote install_manifest.txt"
else
  echo "dpkg-deb not found: no package made between install and uninstall"
fi

cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 || { cat "$scratch/uninstall.log"; fail "uninstall"; }
(cd "$prefix" && find . -type f | sort) >"$scratch/left.txt"
printf '%s\n' ./bin/other-program ./share/doc/linepik/NOTES | cmp - "$scratch/left.txt" ||
  { cat "$scratch/left.txt"; fail "uninstall did not leave exactly the other files"; }
[ ! -e "$manifest" ] || fail "install_manifest.txt still there after uninstall"
# The folders the install made (share/man/man1, share/doc/linepik/examples)
# go; those there before stay, share/doc/linepik among them.
(cd "$prefix" && find . -type d | sort) | diff "$scratch/folders_before.txt" - ||
  fail "uninstall did not leave exactly the folders there before"
[ ! -e "$build/install_folders_made.txt" ] || fail "install_folders_made.txt still there after uninstall"
# A second uninstall has nothing to remove, and says so.
if cmake --build "$build" --target uninstall >"$scratch/again.log" 2>&1; then fail "second uninstall succeeded"; fi
# CMake wraps its message at a width that depends on the build path's length.
tr -s ' \n' '  ' <"$scratch/again.log" | grep -q 'nothing was installed' || { cat "$scratch/again.log"; fail "second uninstall"; }

# A staged install: the list names the files without DESTDIR, and the
# uninstall given the same DESTDIR removes them there. The prefix is one
# that does not exist, so that a fault here can remove no real file.
stage=$scratch/stage
staged_prefix=$scratch/not-installed
DESTDIR=$stage cmake --install "$build" --prefix "$staged_prefix" >"$scratch/staged.log" 2>&1 ||
  { cat "$scratch/staged.log"; fail "staged install"; }
grep -qxF "$staged_prefix/bin/linepik" "$manifest" || fail "the staged install's list does not name $staged_prefix/bin/linepik"
[ -f "$stage$staged_prefix/bin/linepik" ] || fail "the staged install put nothing in $stage"
DESTDIR=$stage cmake --build "$build" --target uninstall >"$scratch/unstage.log" 2>&1 ||
  { cat "$scratch/unstage.log"; fail "staged uninstall"; }
[ -z "$(find "$stage" -type f)" ] || { find "$stage" -type f; fail "the staged uninstall left files in $stage"; }
[ ! -e "$stage" ] || { find "$stage"; fail "the staged uninstall left the folders the install made in $stage"; }

echo "installed $(wc -l <"$scratch/installed.txt") files, uninstalled them and the folders made; cpack left the record alone; a staged install removed with its DESTDIR"
