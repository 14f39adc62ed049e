#!/usr/bin/env bash
# Runs the README's commands that install the Linux archive into
# /usr/local and remove it again, taken from README.md itself, on a
# scratch prefix whose folders have an owner (as root) and modes of their
# own, one of them empty: the install must leave those folders as they
# were and put every file of the archive; the removal must leave exactly
# the files and folders that were there before, as they were. The
# releases page must give the same install.
#   tests/archive_install.sh BUILD_DIR gnu|busybox
# The archive is this build's install, packed as the release packs it.
# gnu runs the commands under sh with this machine's tools; busybox under
# busybox sh with only BusyBox's applets on PATH, and is skipped (77)
# without busybox.
set -euo pipefail
build=$(cd "$1" && pwd)
tools=$2
readme=$(cd "$(dirname "$0")/.." && pwd)/README.md

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

case $tools in
  gnu) shell=/bin/sh path=/usr/bin:/bin ;;
  busybox)
    busybox=$(command -v busybox) || { echo "busybox not found (apt-get install -y busybox): skipped"; exit 77; }
    path=$scratch/applets
    mkdir "$path"
    for applet in $("$busybox" --list); do ln -s "$busybox" "$path/$applet"; done
    shell=$path/sh
    ;;
  *) fail "tools: gnu or busybox, not $tools" ;;
esac

# shellcheck source=tests/markdown_block.sh
. "$(dirname "$0")/markdown_block.sh"
markdown_block "$readme" "### Any other Linux" "tar -xzf" >"$scratch/install"
markdown_block "$readme" "## Uninstall" "tar -tzf" >"$scratch/removal"
[ -s "$scratch/install" ] || fail "README.md's \"Any other Linux\" gives no install beginning with tar -xzf"
[ -s "$scratch/removal" ] || fail "README.md's \"Uninstall\" gives no removal of the archive beginning with tar -tzf"
markdown_block "$(dirname "$readme")/docs/releases.md" "## Which file to take" "tar -xzf" | diff "$scratch/install" - ||
  fail "docs/releases.md gives another install of the archive than README.md"
archive=$(sed -n '1s/^tar -xzf \([^ ]*\.tar\.gz\)$/\1/p' "$scratch/install")
[ -n "$archive" ] || fail "the install does not begin with tar -xzf ARCHIVE: $(cat "$scratch/install")"
top=${archive%.tar.gz}

# The archive: one folder named like it, files and folders owned by 0:0.
cmake --install "$build" --component linepik --prefix "$scratch/stage/$top" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
mkdir "$scratch/work"
tar --owner=0 --group=0 --numeric-owner -C "$scratch/stage" -czf "$scratch/work/$archive" "$top"

# The prefix, with folders the archive also holds, one of them empty, and
# files of its own; share/man/man1 is not there, so the install makes it.
prefix=$scratch/prefix
mkdir -p "$prefix/bin" "$prefix/share/man" "$prefix/share/doc"
echo other >"$prefix/bin/other-program"
echo other >"$prefix/share/man/other.txt"
chmod 2775 "$prefix/bin"
chmod 0700 "$prefix/share/man"
[ "$(id -u)" -ne 0 ] || chown 1234:50 "$prefix/bin" "$prefix/share" "$prefix/share/doc"
folders() { (cd "$prefix" && find . -type d -exec stat -c '%n %u:%g %a' {} + | sort); }
files() { (cd "$prefix" && find . ! -type d | sort); }
folders >"$scratch/folders.before"
files >"$scratch/files.before"

# run BLOCK: the README's commands, with the prefix for /usr/local and no
# sudo, in the folder that holds the archive.
run() {
  sed -e 's/\bsudo //g' -e "s|/usr/local|$prefix|g" "$scratch/$1" >"$scratch/$1.sh"
  (cd "$scratch/work" && env -i PATH="$path" "$shell" -e "$scratch/$1.sh") >"$scratch/$1.log" 2>&1 ||
    { cat "$scratch/$1.sh" "$scratch/$1.log"; fail "$tools: the commands of $1 failed"; }
}

run install
folders | grep -Fxf "$scratch/folders.before" | diff "$scratch/folders.before" - ||
  fail "$tools: the install changed the owner or mode of a folder already there"
# The archive's files, and the install's list of the folders it made.
(cd "$scratch/stage/$top" && { find . ! -type d; echo ./share/doc/linepik/folders-made; } | sort) >"$scratch/archived"
files | comm -13 "$scratch/files.before" - | diff "$scratch/archived" - ||
  fail "$tools: the install did not put exactly the archive's files"
[ -x "$prefix/bin/linepik" ] || fail "$tools: $prefix/bin/linepik is not executable"
[ -d "$prefix/share/man/man1" ] || fail "$tools: the install made no share/man/man1"

run removal
files | diff "$scratch/files.before" - || fail "$tools: the removal did not leave exactly the files there before"
folders | diff "$scratch/folders.before" - ||
  fail "$tools: the removal did not leave exactly the folders there before, as they were"

# Again where every folder of the archive is there already: the install
# makes none, and the removal, with no folder to remove, still succeeds.
(cd "$scratch/stage/$top" && find . -type d) | (cd "$prefix" && xargs mkdir -p --)
folders >"$scratch/folders.before"
run install
[ ! -s "$prefix/share/doc/linepik/folders-made" ] || fail "$tools: an install over every folder listed some as made"
run removal
files | diff "$scratch/files.before" - || fail "$tools: the second removal did not leave exactly the files there before"
folders | diff "$scratch/folders.before" - || fail "$tools: the second removal changed the folders there before"
echo "$tools: installed $(wc -l <"$scratch/archived") files, folders already there kept, removed them and the folders made"
