#!/usr/bin/env bash
# Times one unattended linepik run beside wc -l, cat and shuf -n 1, all on
# files in the page cache, and prints medians, ratios to wc -l and peak
# resident memory:
#   - data files of CR LF lines of 20 to 120 printable bytes: 1 MiB,
#     100 MiB and 1 GiB, the run's directory on the disk of $TMPDIR;
#   - 1 GiB again on two processors and on one (taskset), against the
#     same run on all of them;
#   - 1,000 lines with the run's directory (configuration, data file and
#     screens) on tmpfs, where a screen's sync costs next to nothing and
#     the run's own cost shows, and on the disk;
#   - 1 GiB of each other input shape (bench/data_lines.h), with its time
#     per byte against CR LF text;
#   - start-up, on the 1,000 lines on tmpfs: the static program of
#     STATIC_BUILD_DIR against wc -l and against an empty static C
#     program, the floor of starting any process, alternating run by run
#     (bench/alternate.sh).
#
#   bench/compare.sh [BUILD_DIR [STATIC_BUILD_DIR]]
#     BUILD_DIR (default build) needs linepik and linepik_make_data built
#     there, which takes -DLINEPIK_BENCH=ON; STATIC_BUILD_DIR (default
#     build-static) a linepik built with -DLINEPIK_STATIC=ON, and cc for
#     the empty program.
#
# Uses hyperfine when installed (apt-get install -y hyperfine), else plain
# repeated timing; peak memory comes from /usr/bin/time -v (apt package
# `time`). Everything goes into temporary folders that are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
static_linepik=${2:-build-static}/linepik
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

# A run directory whose LINEPIK.CFG names the data file $data and both
# screens, which go into the directory. With $2 set to "fails", the run is
# expected to end with its data-file message.
make_run_dir() {
  local dir=$1 expect=${2:-DONE}
  mkdir -p "$dir"
  printf 'Thought\r\n%s\r\n%s\r\n%s\r\nScreen of the night\r\nFor Tonight\r\nb.yellow\r\nb.cyan\r\n' \
    "$data" "$dir/SCREEN.ANS" "$dir/SCREEN.TXT" >"$dir/LINEPIK.CFG"
  (cd "$dir" && "$linepik" >"$dir/console.txt" 2>&1)
  [[ $expect == fails ]] && expect='Cannot open .DAT'
  grep -q "$expect" "$dir/console.txt" || { echo "linepik in $dir did not show $expect:" >&2; cat "$dir/console.txt" >&2; exit 1; }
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
      # The median, counted from the end: a name with a comma is quoted in
      # the CSV, and its comma would shift the columns counted from the start.
      awk -F, 'NR == 2 {print $(NF - 4)}' "$work/one.csv" >>"$csv"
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

# One table: the data file $data and the run directory $run are ready.
standard_case() {
  local runs=$1
  names=("linepik" "wc -l" "cat > /dev/null" "shuf -n 1")
  dirs=("$run" "$run" "$run" "$run")
  outs=("$run/console.txt" "$run/wc.txt" "/dev/null" "$run/shuf.txt")
  commands=("$linepik" "wc -l $data" "cat $data" "shuf -n 1 $data")
  wc_index=1
}

cases=("1 MiB:1M" "100 MiB:100M" "1 GiB:1G")
for entry in "${cases[@]}"; do
  label=${entry%%:*}
  size=${entry#*:}
  data=$work/data.dat
  "$make_data" "$size" "$data"
  run=$work/run
  make_run_dir "$run"
  cat "$data" >/dev/null  # into the page cache
  echo "$label: $(stat -c %s "$data") bytes, $(wc -l <"$data") lines"
  runs=20
  [[ $size == 1G ]] && runs=10
  [[ $size == 1M ]] && runs=200
  standard_case "$runs"
  if [[ $size == 1G ]]; then
    echo "  (shuf on 1 GiB takes a while)"
    if command -v taskset >/dev/null && (($(nproc) >= 2)); then
      names+=("linepik on 2 processors" "linepik on 1 processor")
      dirs+=("$run" "$run")
      outs+=("$run/console.txt" "$run/console.txt")
      commands+=("taskset -c 0,1 $linepik" "taskset -c 0 $linepik")
    fi
  fi
  time_case "$runs"
  [[ $size == 1G ]] && crlf_median=$(sed -n 1p "$work/times.csv")
  [[ $size == 1G ]] || rm -f "$data"
done

# 1,000 lines: the run's whole directory on tmpfs, then on the disk.
data=$work/data.dat
"$make_data" -l 1000 "$data"
echo "1,000 lines: $(stat -c %s "$data") bytes"
if [[ -d /dev/shm && -w /dev/shm ]]; then
  shm=$(mktemp -d /dev/shm/linepik-compare-XXXXXX)
  cp "$data" "$shm/data.dat"
  data=$shm/data.dat
  run=$shm/run
  make_run_dir "$run"
  standard_case 200
  names[0]="linepik, all on tmpfs"
  names+=("linepik, all on disk")
  dirs+=("$work/run-disk")
  outs+=("$work/run-disk/console.txt")
  commands+=("$linepik")
  data=$work/data.dat make_run_dir "$work/run-disk"
  time_case 200

  echo "Start-up, 1,000 lines, all on tmpfs: the static program, alternating run by run (hyperfine -N)"
  if ! command -v hyperfine >/dev/null; then
    echo "  hyperfine not found (apt-get install -y hyperfine): left out"
  elif [[ ! -x $static_linepik ]]; then
    echo "  no $static_linepik: configure a build with -DLINEPIK_STATIC=ON there: left out"
  else
    static_linepik=$(cd "$(dirname "$static_linepik")" && pwd)/linepik
    printf 'int main(void) { return 0; }\n' >"$work/empty.c"
    ${CC:-cc} -O2 -static-pie -o "$work/empty" "$work/empty.c" 2>/dev/null || ${CC:-cc} -O2 -static -o "$work/empty" "$work/empty.c"
    (cd "$run" && "$static_linepik" >"$run/console.txt" 2>&1)
    grep -q DONE "$run/console.txt" || { echo "$static_linepik did not finish its run" >&2; exit 1; }
    bench/alternate.sh 500 "$run" "static linepik" "$static_linepik" "wc -l" "wc -l $data"
    bench/alternate.sh 500 "$run" "static linepik" "$static_linepik" "empty static C program" "$work/empty"
  fi
  echo
else
  echo "  no writable /dev/shm: the tmpfs case is left out"
fi

# The other input shapes, 1 GiB each, against CR LF text per byte.
echo "Input shapes, 1 GiB each; per byte against 1 GiB of CR LF text ($(awk -v m="$crlf_median" 'BEGIN {printf "%.2f ms", m * 1000}'))"
rm -f "$work/data.dat"
for shape in nuls lf-lines nul-every-100 one-byte-lines long-lines lf-in-lines; do
  data=$work/shape.dat
  "$make_data" -s "$shape" 1G "$data"
  cat "$data" >/dev/null
  run=$work/run-$shape
  expect=DONE note=""
  if [[ $shape == lf-lines ]]; then
    expect=fails note=", one line far too long: the run fails at 32 KiB"
  fi
  make_run_dir "$run" "$expect"
  names=("linepik" "wc -l")
  dirs=("$run" "$run")
  outs=("$run/console.txt" "$run/wc.txt")
  commands=("$linepik" "wc -l $data")
  wc_index=1
  bytes=$(stat -c %s "$data")
  echo "$shape: $bytes bytes$note"
  time_case 10
  awk -v m="$(sed -n 1p "$work/times.csv")" -v c="$crlf_median" -v b="$bytes" \
    'BEGIN {printf "  linepik per byte: %.2fx CR LF text\n\n", (m / b) / (c / 1073741824)}'
  rm -f "$data"
done
