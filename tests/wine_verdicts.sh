#!/usr/bin/env bash
# A Windows test program that crashes, or fails a check, fails under the
# emulator: planted_failures.exe's tests run one at a time through RUNNER,
# the command every Windows test runs through. The one that passes must
# end with status 0, so that the other two fail for what they do.
#   tests/wine_verdicts.sh PLANTED_FAILURES_EXE RUNNER...
set -euo pipefail
exe=$1
shift
runner=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# planted TEST: runs it; sets status, and its output in out and err.
planted() {
  status=0
  "${runner[@]}" "$exe" --gtest_filter="Planted.$1" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
  echo "Planted.$1: status $status"
}
show() { printf '%s\n%s\n' "$out" "$err"; }

planted Passes
[ "$status" -eq 0 ] || { show; fail "a passing test ended with status $status"; }
grep -qF '[  PASSED  ] 1 test.' <<<"$out" || { show; fail "the passing test did not run"; }

planted FailsACheck
[ "$status" -ne 0 ] || { show; fail "a failed check ended with status 0"; }
grep -qF '[  FAILED  ] Planted.FailsACheck' <<<"$out" || { show; fail "the failed check was not reported"; }

planted Crashes
[ "$status" -ne 0 ] || { show; fail "a crash ended with status 0"; }
grep -qF 'Unhandled page fault' <<<"$err" || { show; fail "the crash was not reported"; }
! grep -qF '[  PASSED  ]' <<<"$out" || { show; fail "the crashed test was counted as passed"; }
echo "a failed check and a crash each fail"
