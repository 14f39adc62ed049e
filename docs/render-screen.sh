#!/usr/bin/env bash
# Makes docs/ansi-screen.png, the README's picture of an ANSI screen: runs
# the README's main-job command on the shipped example, then renders the
# ANSI screen it wrote with ansilove (apt-get install -y ansilove) in the
# code page 437 text-mode font. The command shows the MONO screen of the
# same run.
# The line is chosen at random, so every run gives a new picture.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v ansilove >/dev/null || { echo "ansilove not found: apt-get install -y ansilove" >&2; exit 1; }

# The README's main-job command, as it stands there.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j8 && rm -rf build/example && cp -r examples build/example && (cd build/example && ../linepik) && echo "MONO screen: build/example/SCREEN.TXT" && cat build/example/SCREEN.TXT

# ansilove draws down to the last row that holds a character, which is the
# footer on row 16. A space after the reset on row 23, in the default black
# background, makes it draw all 23 rows of the screen; the copy is changed,
# never the screen itself.
copy=$(mktemp --suffix=.ANS)
trap 'rm -f "$copy"' EXIT
head -c -2 build/example/SCREEN.ANS >"$copy"
printf ' \r\n' >>"$copy"
ansilove -q -t ans -f 80x25 -b 9 -o docs/ansi-screen.png "$copy"
echo "Picture of build/example/SCREEN.ANS: docs/ansi-screen.png"
