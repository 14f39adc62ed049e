#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGUMENT...]: runs a Windows program under wine
# in PREFIX, quietly but for wine's errors (less the two that a machine
# without a display gives at each wineserver start). The first run makes
# the prefix; runs started at the same time wait for it rather than make
# it twice. A run that ends with a status other than 0 says so, as one that
# wine could not start may say nothing else.
#
# wine's debugger is kept from starting: after an unhandled exception it
# prints its report and ends the program, often with status 0, so a test
# that crashed could pass. Without it the program ends with the exception's
# code, whose low byte is the status here (5 for an access violation), and
# wine still names the exception on the standard error.
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all,err+all,err-winediag,err-systray
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  flock "$prefix/.making" sh -c '[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i && wineserver -w; }' >/dev/null 2>&1
fi
# Ctrl-C is wine's to handle: the shell waits on for the program's end.
trap : INT
wine "$@"
status=$?
[ "$status" -eq 0 ] || echo "wine-run.sh: $1 ended with status $status" >&2
exit "$status"
