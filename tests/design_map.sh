#!/usr/bin/env bash
# docs/design.md is the map of the code: every path it names in backticks
# exists, and every name of code it gives in backticks is in the sources.
set -u
root=$1
map=$root/docs/design.md
status=0
while read -r name; do
  case $name in
    */*)  # a path, from the top of the tree
      [ -e "$root/$name" ] || { echo "docs/design.md names $name, which does not exist"; status=1; } ;;
    [A-Za-z_]*)  # a name of code, or a file of a folder named before it
      for part in ${name//::/ }; do
        part=${part%%(*}
        grep -rqw --include='*.h' --include='*.cc' -- "$part" "$root/src" "$root/tests" ||
          [ -n "$(find "$root/src" -name "$part" -print -quit)" ] ||
          { echo "docs/design.md names $part, which no source holds"; status=1; }
      done ;;
  esac
done < <(grep -o '`[^`]*`' "$map" | tr -d '`' | sort -u)
exit $status
