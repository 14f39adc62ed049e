#!/usr/bin/env bash
# Checks that a static build's program needs nothing of the system it runs
# on: no program loader and no shared library, none of the C library's
# name-service, character-set or locale loading, and that a whole run on
# the example opens no file but its own and /etc/localtime.
#   tests/static_program.sh PROGRAM EXAMPLES_DIR EXPECTED [EMULATOR...]
# EXPECTED is a line the run must write, on standard output or error.
# EMULATOR is the qemu-user command of a cross build; its -strace log takes
# the place of strace.
set -euo pipefail
program=$1
examples=$2
expected=$3
shift 3
fail() { echo "FAIL: $*"; exit 1; }

headers=$(readelf -lW "$program")
# Position-independent (DYN) where the C library has -static-pie start
# code, else at a fixed address (EXEC).
grep -qE 'Elf file type is (DYN|EXEC)' <<<"$headers" || fail "not a program"
! grep -q 'INTERP' <<<"$headers" || fail "names a program loader: $(grep -A1 INTERP <<<"$headers" | tail -1)"
! readelf -dW "$program" | grep -q NEEDED || fail "needs shared libraries: $(readelf -dW "$program" | grep NEEDED)"

# Functions that only the program's own calls bring in. The C library's
# start code carries its message-catalogue and dlopen code into every
# static program (an empty one too), but none of these; the link itself
# fails on a call that needs the system's shared modules.
forbidden='getpw[a-z_]*|getgr(nam|gid|ent)[a-z_]*|__nss_[a-z_]*|getaddrinfo|gethostby[a-z_]*|getservby[a-z_]*|initgroups|getgrouplist|getlogin[a-z_]*|iconv_open|iconv|setlocale|newlocale|__newlocale|nl_langinfo'
found=$(readelf -sW "$program" | awk '$4 == "FUNC" {print $8}' | grep -xE "$forbidden" | sort -u || true)
[ -z "$found" ] || fail "links what needs the system's modules at run time: $(echo $found)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run=$scratch/run
cp -r "$examples" "$run"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
# With TZ unset the C library reads the zone from /etc/localtime alone.
unset TZ
if [ $# -gt 0 ]; then
  # qemu writes its log to standard error, among the program's lines.
  (cd "$run" && "$@" -strace "$program" >"$scratch/out.txt" 2>"$scratch/trace.txt" </dev/null) || fail "run under $1"
  cat "$scratch/trace.txt" >>"$scratch/out.txt"
elif command -v strace >/dev/null; then
  (cd "$run" && strace -f -qq -s 4096 -e trace=%file -o "$scratch/trace.txt" "$program" >"$scratch/out.txt" 2>&1 </dev/null) ||
    fail "run under strace"
else
  echo "strace not found: the files opened are not checked"
  exit 0
fi
grep -qF -- "$expected" "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "no line '$expected'"; }

# Every path a file call names: only paths relative to the run's directory,
# /etc/localtime, and /proc/self/exe, which the C library's start code of
# every static program reads.
calls='open|openat|creat|access|faccessat|faccessat2|stat|lstat|newfstatat|fstatat64|statx|readlink|readlinkat|rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat|chmod|fchmodat|chown|fchownat|link|linkat|symlink|symlinkat|utimensat|truncate'
# The first quoted string is a path; a rename's or a link's second one too.
paths=$(grep -E "^[0-9]+ +($calls)\(" "$scratch/trace.txt" |
  awk -F'"' '{print $2} /^[0-9]+ +(rename|link|symlink)/ {print $4}' | grep -v '^$' | sort -u || true)
[ -n "$paths" ] || { cat "$scratch/trace.txt"; fail "no file call traced"; }
others=$(grep -vxE '[^/].*|/etc/localtime|/proc/self/exe' <<<"$paths" || true)
[ -z "$others" ] || fail "opened files of the system: $(echo $others)"
echo "static, no shared modules; a run named only: $(echo $paths)"
