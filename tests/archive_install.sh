#!/usr/bin/env bash
# Runs the README's commands that install the Linux archive into
# /usr/local and remove it again, taken from README.md itself, on a
# scratch prefix whose folders have an owner (as root) and modes of their
# own: the install must leave those folders as they were and put every
# file of the archive; the removal must leave exactly the files that were
# there before.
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

# The code blocks of the section "Any other Linux": the install, then the
# removal.
awk '/^#/ { inside_section = ($0 == "### Any other Linux"); next }
     inside_section && /^```/ { block += !inside; inside = !inside; next }
     inside_section && inside { print > (dir "/block" block) }' dir="$scratch" "$readme"
[ -s "$scratch/block1" ] && [ -s "$scratch/block2" ] ||
  fail "README.md's \"Any other Linux\" does not give an install and a removal"
archive=$(sed -n 's/^tar -xzf \([^ ]*\.tar\.gz\)$/\1/p' "$scratch/block1")
[ -n "$archive" ] || fail "the install does not begin with tar -xzf ARCHIVE: $(cat "$scratch/block1")"
top=${archive%.tar.gz}

# The archive: one folder named like it, files and folders owned by 0:0.
cmake --install "$build" --component linepik --prefix "$scratch/stage/$top" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
mkdir "$scratch/work"
tar --owner=0 --group=0 --numeric-owner -C "$scratch/stage" -czf "$scratch/work/$archive" "$top"

# The prefix, with folders the archive also holds and files of its own.
prefix=$scratch/prefix
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo other >"$prefix/bin/other-program"
echo other >"$prefix/share/man/man1/other.1"
chmod 2775 "$prefix/bin"
chmod 0700 "$prefix/share/man"
[ "$(id -u)" -ne 0 ] || chown 1234:50 "$prefix/bin" "$prefix/share"
folders() { (cd "$prefix" && stat -c '%n %u:%g %a' . bin share share/man share/man/man1); }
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

run block1
folders | diff "$scratch/folders.before" - || fail "$tools: the install changed the owner or mode of a folder already there"
(cd "$scratch/stage/$top" && find . ! -type d | sort) >"$scratch/archived"
files | comm -13 "$scratch/files.before" - | diff "$scratch/archived" - ||
  fail "$tools: the install did not put exactly the archive's files"
[ -x "$prefix/bin/linepik" ] || fail "$tools: $prefix/bin/linepik is not executable"

run block2
files | diff "$scratch/files.before" - || fail "$tools: the removal did not leave exactly the files there before"
[ ! -e "$prefix/share/doc/linepik" ] || fail "$tools: the removal left share/doc/linepik"
folders | diff "$scratch/folders.before" - || fail "$tools: the removal changed a folder already there"
echo "$tools: installed $(wc -l <"$scratch/archived") files, folders already there kept, removed them again"
