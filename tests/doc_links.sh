#!/usr/bin/env bash
# Every relative link of README.md and docs/*.md names a file that is
# there, and every #anchor a heading of the page it points into, as GitHub
# makes anchors: the heading's text in lower case, only letters, digits,
# spaces, - and _ kept, each space a -, and -1, -2... after a repeated one.
# Links and headings inside code blocks and code spans do not count.
#   tests/doc_links.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
cd "$source_dir"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pages=(README.md docs/*.md)
# One line for each heading (H PAGE ANCHOR) and each link (L PAGE LINE
# TARGET) of the pages.
awk '
  FNR == 1 { fenced = 0; split("", seen) }
  /^ *(```|~~~)/ { fenced = !fenced; next }
  fenced { next }
  /^#+ / {
    text = $0
    sub(/^#+ +/, "", text); sub(/ +#* *$/, "", text)
    anchor = tolower(text)
    gsub(/[^a-z0-9 _-]/, "", anchor)
    gsub(/ /, "-", anchor)
    if (anchor in seen) { seen[anchor]++; anchor = anchor "-" seen[anchor] } else seen[anchor] = 0
    print "H", FILENAME, anchor
  }
  {
    line = $0
    gsub(/`[^`]*`/, "", line)
    while (match(line, /\]\([^) ]+( "[^"]*")?\)/)) {
      target = substr(line, RSTART + 2, RLENGTH - 3)
      sub(/ ".*/, "", target)
      print "L", FILENAME, FNR, target
      line = substr(line, RSTART + RLENGTH)
    }
  }' "${pages[@]}" >"$scratch/found"

checked=0
failures=0
while read -r kind page line target; do
  [ "$kind" = L ] || continue
  case $target in *://* | mailto:*) continue ;; esac
  path=${target%%#*}
  anchor=
  [[ $target == *#* ]] && anchor=${target#*#}
  if [ -z "$path" ]; then
    file=$page
  else
    file=$(dirname "$page")/$path
    if [ ! -e "$file" ]; then
      echo "FAIL: $page:$line: $target: no file $file"
      failures=$((failures + 1))
      continue
    fi
  fi
  if [ -n "$anchor" ]; then
    # The anchor's page, named as the pages above are.
    file=$(realpath --relative-to=. "$file")
    if ! grep -qxF "H $file $anchor" "$scratch/found"; then
      echo "FAIL: $page:$line: $target: no heading of $file has the anchor #$anchor"
      failures=$((failures + 1))
      continue
    fi
  fi
  checked=$((checked + 1))
done <"$scratch/found"
[ "$failures" -eq 0 ] || exit 1
[ "$checked" -gt 0 ] || { echo "FAIL: no relative link found in ${pages[*]}"; exit 1; }
echo "$checked relative links of ${#pages[@]} pages resolve"
