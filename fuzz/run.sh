#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz/run.sh NAME SECONDS
#   NAME is config, line, run, check or schedule. Builds build-fuzz/ with clang++-14 when
#   needed. New inputs go to build-fuzz/corpus/NAME (the seeds in
#   fuzz/corpus/NAME stay as they are), anything found to
#   build-fuzz/findings/NAME/. FUZZ_JOBS=N runs N processes at once.
set -euo pipefail
name=${1:?usage: fuzz/run.sh NAME SECONDS}
seconds=${2:?usage: fuzz/run.sh NAME SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

# The line scan's SSE2 code runs here, which no other build on a machine
# with AVX2 tries; LINEPIK_SCAN=best or portable picks another.
if [[ ! -f $build/CMakeCache.txt ]]; then
  CXX=${CXX:-clang++-14} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLINEPIK_FUZZ=ON -DBUILD_TESTING=OFF -DLINEPIK_SCAN="${LINEPIK_SCAN:-sse2}" >/dev/null
fi
cmake --build "$build" -j8 --target "${name}_fuzz" >/dev/null

mkdir -p "$build/corpus/$name" "$build/findings/$name"
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=70000
         -print_final_stats=1 -artifact_prefix="$build/findings/$name/")
if [[ ${FUZZ_JOBS:-1} -gt 1 ]]; then options+=(-fork="$FUZZ_JOBS"); fi
exec "$build/fuzz/${name}_fuzz" "${options[@]}" "$build/corpus/$name" "$root/fuzz/corpus/$name"
