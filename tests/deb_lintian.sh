#!/usr/bin/env bash
# Makes the Debian package from a build folder and has lintian check it:
# any error or warning fails.
#   tests/deb_lintian.sh CPACK BUILD_DIR
# Exit status 77 (skipped) when lintian is not installed.
set -euo pipefail
command -v lintian >/dev/null || { echo "lintian not found: skipped"; exit 77; }
cpack=$1
build=$(cd "$2" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
lintian --fail-on error,warning --display-level ">=warning" "$scratch"/*.deb
