#!/usr/bin/env bash
# Times one unattended linepik run beside wc -l, cat and shuf -n 1 on data
# files of CR LF lines of 20 to 120 printable bytes: 1 MiB, 100 MiB, 1 GiB
# and 1,000 lines, each in the page cache. Prints medians, ratios to wc -l
# and peak resident memory.
#
#   bench/compare.sh [BUILD_DIR]     (default: build; needs linepik and
#                                     linepik_make_data built there, which
#                                     takes -DLINEPIK_BENCH=ON)
#
# Uses hyperfine when installed (apt-get install -y hyperfine), else plain
# repeated timing; peak memory comes from /usr/bin/time -v (apt package
# `time`). Everything goes into a temporary folder that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
linepik=$build/linepik
make_data=$build/linepik_make_data
for program in "$linepik" "$make_data"; do
  [[ -x $program ]] || { echo "missing $program: configure with -DLINEPIK_BENCH=ON and build first (cmake --build ${1:-build})" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/linepik-compare-XXXXXX")
shm=""
cleanup() { rm -rf "$work" ${shm:+"$shm"}; }
trap cleanup EXIT

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores, $(uname -sr)"
echo "linepik: $linepik"
echo

# A run directory whose LINEPIK.CFG names the data file and both screens.
# $2, when given, is where the screens go.
make_run_dir() {
  local dir=$1 screens=${2:-$1}
  mkdir -p "$dir"
  printf 'Thought\r\n%s\r\n%s\r\n%s\r\nScreen of the night\r\nFor Tonight\r\nb.yellow\r\nb.cyan\r\n' \
    "$data" "$screens/SCREEN.ANS" "$screens/SCREEN.TXT" >"$dir/LINEPIK.CFG"
  (cd "$dir" && "$linepik" >"$dir/console.txt" 2>&1)
  grep -q 'DONE' "$dir/console.txt" || { echo "linepik failed in $dir:" >&2; cat "$dir/console.txt" >&2; exit 1; }
}

peak_rss() {
  if [[ -x /usr/bin/time ]]; then
    (cd "$1" && shift && /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2 " KiB"}')
  else
    echo "n/a"
  fi
}

# Prints "median_seconds" for a command run in directory $1 with standard
# output to file $2, repeated $3 times after two warm-up runs.
median_of() {
  local dir=$1 out=$2 runs=$3
  shift 3
  local times=()
  for ((i = 0; i < runs + 2; i++)); do
    local start end
    start=$(date +%s%N)
    (cd "$dir" && "$@" >"$out" 2>/dev/null)
    end=$(date +%s%N)
    ((i >= 2)) && times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR] = $1} END {m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m / 1e9}'
}

# Times the commands of one case. Each entry of the arrays names, dirs,
# outs and commands describes one command; prints one table.
time_case() {
  local runs=$1 csv=$work/times.csv
  : >"$csv"
  if command -v hyperfine >/dev/null; then
    # hyperfine takes one output for all its commands: one call per command,
    # one after the other, so that cat can write to /dev/null.
    for i in "${!names[@]}"; do
      if ! (cd "${dirs[$i]}" && hyperfine -N --style none --warmup 2 --runs "$runs" --output "${outs[$i]}" \
        --export-csv "$work/one.csv" --command-name "${names[$i]}" "${commands[$i]}" >/dev/null 2>"$work/hyperfine.err"); then
        cat "$work/hyperfine.err" >&2
        exit 1
      fi
      awk -F, 'NR == 2 {print $4}' "$work/one.csv" >>"$csv"
      grep -q outliers "$work/hyperfine.err" && names[i]+=" *"
    done
  else
    # Timing from the shell costs a few milliseconds of its own: take off
    # what starting /bin/true costs.
    local empty
    empty=$(median_of "$work" /dev/null "$runs" /bin/true)
    for i in "${!names[@]}"; do
      # shellcheck disable=SC2086 # the command is split into its words on purpose
      median_of "${dirs[$i]}" "${outs[$i]}" "$runs" ${commands[$i]} | awk -v e="$empty" '{printf "%.6f\n", $1 - e}' >>"$csv"
    done
  fi
  local wc_median
  wc_median=$(sed -n "$((wc_index + 1))p" "$csv")
  printf '  %-34s %12s %10s %14s\n' "command" "median" "vs wc -l" "peak RSS"
  for i in "${!names[@]}"; do
    local median rss
    median=$(sed -n "$((i + 1))p" "$csv")
    # shellcheck disable=SC2086
    rss=$(peak_rss "${dirs[$i]}" ${commands[$i]})
    awk -v name="${names[$i]}" -v m="$median" -v w="$wc_median" -v rss="$rss" \
      'BEGIN {printf "  %-34s %9.2f ms %9.2fx %14s\n", name, m * 1000, m / w, rss}'
  done
  if [[ ${names[*]} == *" *"* ]]; then echo "  * hyperfine saw statistical outliers: a busy machine"; fi
  echo
}

cases=("1 MiB:1M" "100 MiB:100M" "1 GiB:1G" "1,000 lines:-l 1000")
for entry in "${cases[@]}"; do
  label=${entry%%:*}
  size=${entry#*:}
  data=$work/data.dat
  # shellcheck disable=SC2086 # "-l 1000" is two words
  "$make_data" $size "$data"
  run=$work/run
  make_run_dir "$run"
  cat "$data" >/dev/null  # into the page cache
  bytes=$(stat -c %s "$data")
  lines=$(wc -l <"$data")
  echo "$label: $bytes bytes, $lines lines"

  runs=20
  [[ $size == 1G ]] && runs=10
  [[ $size == 1M || $size == "-l 1000" ]] && runs=200
  names=("linepik" "wc -l" "cat > /dev/null" "shuf -n 1")
  dirs=("$run" "$run" "$run" "$run")
  outs=("$run/console.txt" "$run/wc.txt" "/dev/null" "$run/shuf.txt")
  commands=("$linepik" "wc -l $data" "cat $data" "shuf -n 1 $data")
  wc_index=1
  if [[ $size == "-l 1000" ]] && [[ -d /dev/shm && -w /dev/shm ]]; then
    # The same run with both screens on tmpfs, where the sync that each
    # screen file gets at close costs next to nothing.
    shm=$(mktemp -d /dev/shm/linepik-compare-XXXXXX)
    make_run_dir "$work/run-shm" "$shm"
    names+=("linepik, screens on tmpfs")
    dirs+=("$work/run-shm")
    outs+=("$work/run-shm/console.txt")
    commands+=("$linepik")
  fi
  [[ $size == 1G ]] && echo "  (shuf on 1 GiB takes a while)"
  time_case "$runs"
  rm -f "$data"
done
