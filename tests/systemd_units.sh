#!/usr/bin/env bash
# Checks the shipped systemd units with systemd-analyze verify, which must
# print nothing, and that they keep what a scheduled run needs.
#   tests/systemd_units.sh LINEPIK
# LINEPIK, the built program, stands in for /usr/bin/linepik, which verify
# wants to find. Exit status 77 (skipped) without systemd-analyze.
set -euo pipefail
command -v systemd-analyze >/dev/null || { echo "systemd-analyze not found: skipped"; exit 77; }
linepik=$1
examples=$(cd "$(dirname "$0")/../examples" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

service=$examples/linepik.service
timer=$examples/linepik.timer
# Without a working directory the run starts in / and finds no LINEPIK.CFG.
grep -qx 'WorkingDirectory=/.*' "$service" || fail "no absolute WorkingDirectory= in linepik.service"
# The Debian package's path; the unit's comment tells the others.
grep -qx 'ExecStart=/usr/bin/linepik' "$service" || fail "ExecStart= is not /usr/bin/linepik"
# A failed run exits with status 1 and must show as failed: no "-" before
# the command and no other status counted as success.
! grep -q '^ExecStart=-\|^SuccessExitStatus=' "$service" || fail "linepik.service counts a failed run as success"
grep -qx 'User=[a-z_][a-z0-9_-]*\|DynamicUser=yes' "$service" || fail "no user of its own"
grep -qx 'OnCalendar=.*' "$timer" || fail "no OnCalendar= in linepik.timer"
grep -qx 'RandomizedDelaySec=[1-9][0-9]*' "$timer" || fail "no random delay in linepik.timer"

sed "s|^ExecStart=/usr/bin/linepik\$|ExecStart=$linepik|" "$service" >"$scratch/linepik.service"
cp "$timer" "$scratch/linepik.timer"
# The manual page is not installed here; verify would look for it with man.
systemd-analyze verify --man=no "$scratch/linepik.service" "$scratch/linepik.timer" >"$scratch/verify.log" 2>&1 ||
  { cat "$scratch/verify.log"; fail "systemd-analyze verify"; }
[ ! -s "$scratch/verify.log" ] || { cat "$scratch/verify.log"; fail "systemd-analyze verify printed messages"; }
# The random delay is shorter than the interval, so runs never pile up.
delay=$(sed -n 's/^RandomizedDelaySec=//p' "$timer")
next=$(systemd-analyze calendar --iterations=2 "$(sed -n 's/^OnCalendar=//p' "$timer")" |
       sed -En 's/^ *(Next elapse|Iter\. #2): [A-Za-z]+ (.*) [A-Z]+$/\2/p')
[ "$(wc -l <<<"$next")" -eq 2 ] || fail "could not read the timer's interval: $next"
interval=$(( $(date -d "$(sed -n 2p <<<"$next")" +%s) - $(date -d "$(sed -n 1p <<<"$next")" +%s) ))
[ "$delay" -lt "$interval" ] || fail "random delay ${delay}s is not shorter than the interval ${interval}s"
echo "units verified; every ${interval}s after a random delay of up to ${delay}s"
