#!/usr/bin/env bash
# Runs the README's systemd lines, taken from README.md itself, in a
# scratch root (systemctl --root, which works without a running systemd):
# the install copies both units and enables the timer; the uninstall must
# leave nothing of them under /etc/systemd/system, the timer's link
# included. The scratch root cannot start units, so --now and
# daemon-reload are left out; the shipped units stand in for the
# package's examples folder.
#   tests/systemd_install_uninstall.sh
# Exit status 77 (skipped) without systemctl.
set -euo pipefail
command -v systemctl >/dev/null || { echo "systemctl not found: skipped"; exit 77; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
readme=$source_dir/README.md
# shellcheck source=tests/markdown_block.sh
. "$source_dir/tests/markdown_block.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

markdown_block "$readme" "## Schedules" "sudo cp /usr/share/doc/linepik/examples/linepik.service" >"$scratch/install"
# The uninstall's systemd lines, each on its own, so that one that fails
# stops no other; the others are cron's and the user's.
markdown_block "$readme" "## Uninstall" "sudo systemctl disable" | grep -E 'systemctl|/etc/systemd' >"$scratch/uninstall" || true
[ -s "$scratch/install" ] || fail "README.md's Schedules gives no systemd install beginning with sudo cp"
[ -s "$scratch/uninstall" ] || fail "README.md's Uninstall gives no block beginning with sudo systemctl disable"
! grep -q '&&' "$scratch/uninstall" || fail "README.md's Uninstall chains its systemd lines with &&: $(cat "$scratch/uninstall")"

root=$scratch/root
mkdir -p "$root/etc/systemd/system"
units=$root/etc/systemd/system
# run NAME: the README's lines in the scratch root.
run() {
  sed -e 's/\bsudo //g' -e "s|/usr/share/doc/linepik/examples|$source_dir/examples|g" \
      -e "s|/etc/systemd/system|$units|g" -e 's/systemctl daemon-reload/true/g' -e 's/ --now / /g' \
      -e "s|systemctl |systemctl --root=$root |g" "$scratch/$1" >"$scratch/$1.sh"
  sh -e "$scratch/$1.sh" >"$scratch/$1.log" 2>&1 || { cat "$scratch/$1.sh" "$scratch/$1.log"; fail "the $1 failed"; }
}

run install
for unit in linepik.service linepik.timer; do
  cmp -s "$source_dir/examples/$unit" "$units/$unit" || fail "the install did not copy $unit"
done
[ -L "$units/timers.target.wants/linepik.timer" ] || fail "the install did not enable linepik.timer"

run uninstall
left=$(find "$units" -mindepth 1)
[ -z "$left" ] || fail "the uninstall left: $left"
echo "installed and enabled both units, then the uninstall left nothing under /etc/systemd/system"
