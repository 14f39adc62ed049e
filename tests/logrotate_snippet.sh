#!/usr/bin/env bash
# Runs the logrotate file for the cron job's log, taken from
# docs/schedules.md itself, on a log in a folder of another user (when run as
# root): the log is rotated and compressed as that user, a run's append
# starts a new one, and an empty log is left alone.
#   tests/logrotate_snippet.sh
# Exit status 77 (skipped) without logrotate.
set -euo pipefail
logrotate=$(command -v logrotate || command -v /usr/sbin/logrotate) ||
  { echo "logrotate not found (apt-get install -y logrotate): skipped"; exit 77; }
guide=$(cd "$(dirname "$0")/.." && pwd)/docs/schedules.md

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The folder's owner must reach it.
chmod 755 "$scratch"
fail() { echo "FAIL: $*"; exit 1; }

# The code block after the line that names /etc/logrotate.d/linepik.
awk '/\/etc\/logrotate\.d\/linepik/ { found = 1; next }
     found && /^```/ { if (inside) exit; inside = 1; next }
     inside' "$guide" >"$scratch/snippet"
[ -s "$scratch/snippet" ] || fail "no logrotate file after /etc/logrotate.d/linepik in docs/schedules.md"
grep -q '^/srv/screens/linepik.log {$' "$scratch/snippet" || fail "the logrotate file is not for /srv/screens/linepik.log"
grep -qx ' *su linepik linepik' "$scratch/snippet" || fail "the logrotate file does not rotate as the user linepik"

if [ "$(id -u)" -eq 0 ]; then owner=nobody; else owner=$(id -un); fi
group=$(id -gn "$owner")
screens=$scratch/screens
mkdir "$screens"
[ "$owner" = "$(id -un)" ] || chown "$owner:$group" "$screens"
log=$screens/linepik.log
sed -e "s|/srv/screens/linepik.log|$log|" -e "s|su linepik linepik|su $owner $group|" "$scratch/snippet" >"$scratch/linepik.conf"

# append TEXT: what a run's redirection does, as the folder's owner.
append() {
  if [ "$owner" = "$(id -un)" ]; then echo "$1" >>"$log"; else su -s /bin/sh -c "echo '$1' >>'$log'" "$owner"; fi
}
rotate() { "$logrotate" -f -s "$scratch/state" "$scratch/linepik.conf" || fail "logrotate failed"; }

append "linepik: first"
rotate
[ ! -e "$log" ] || fail "the log is still there after rotation"
[ "$(gzip -dc "$log.1.gz")" = "linepik: first" ] || fail "linepik.log.1.gz does not hold the old log"
[ "$(stat -c %U "$log.1.gz")" = "$owner" ] || fail "the rotated log is not $owner's"
append "linepik: second"
rotate
[ "$(gzip -dc "$log.1.gz")" = "linepik: second" ] && [ "$(gzip -dc "$log.2.gz")" = "linepik: first" ] ||
  fail "a second rotation did not shift the logs"
: >"$log"
rotate
[ -e "$log" ] && [ ! -e "$log.3.gz" ] || fail "an empty log was rotated"
echo "rotated twice as $owner, an empty log left alone"
