#!/usr/bin/env bash
# The README's two commands for a fresh machine, in "Try it from a
# clone", are the ones that run:
# the test command is the one .ci/run runs, and the main-job command the
# one docs/render-screen.sh runs to make the README's picture, each
# verbatim on a line of its own there.
#   tests/readme_two_commands.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/markdown_block.sh
. "$source_dir/tests/markdown_block.sh"
fail() { echo "FAIL: $*"; exit 1; }

section="## Try it from a clone"
main_job=$(markdown_block "$source_dir/README.md" "$section" "cmake -S . -B build")
tests=$(markdown_block "$source_dir/README.md" "$section" "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j8 && ctest")
[ -n "$main_job" ] && [ "$(wc -l <<<"$main_job")" -eq 1 ] || fail "README.md's \"$section\" gives no one-line main-job command"
[ -n "$tests" ] && [ "$(wc -l <<<"$tests")" -eq 1 ] || fail "README.md's \"$section\" gives no one-line test command"
[ "$main_job" != "$tests" ] || fail "the main-job command of README.md is its test command"
# .ci/run ends the test command's && list with its own exit.
grep -qxF "$tests || exit 1" "$source_dir/.ci/run" || fail ".ci/run does not run the README's test command: $tests"
grep -qxF "$main_job" "$source_dir/docs/render-screen.sh" ||
  fail "docs/render-screen.sh does not run the README's main-job command: $main_job"
echo "the README's test command is .ci/run's, its main-job command docs/render-screen.sh's"
