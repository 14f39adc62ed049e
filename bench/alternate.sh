#!/usr/bin/env bash
# Times two commands side by side with `hyperfine -N`, run by run: ROUNDS
# rounds, each one warm-up run and one timed run of each command, their
# order swapped every round, so that a change in the machine's load falls
# on both alike. Prints the median of each and their ratio.
#   bench/alternate.sh ROUNDS DIR "NAME A" "COMMAND A" "NAME B" "COMMAND B"
# The commands run in DIR with standard output to /dev/null, which is not
# a terminal: linepik writes plain lines and never pauses.
# Needs hyperfine (apt-get install -y hyperfine).
set -euo pipefail
[ $# -eq 6 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
rounds=$1 dir=$2 name_a=$3 command_a=$4 name_b=$5 command_b=$6
command -v hyperfine >/dev/null || { echo "hyperfine not found: apt-get install -y hyperfine" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/a" && : >"$scratch/b"
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then order=("$command_a" "$command_b") files=(a b); else order=("$command_b" "$command_a") files=(b a); fi
  (cd "$dir" && hyperfine -N --style none --warmup 1 --runs 1 --export-csv "$scratch/round.csv" \
    "${order[@]}" >/dev/null 2>"$scratch/err") || { cat "$scratch/err" >&2; exit 1; }
  # One run each: the mean is that run's time, counted from the end of
  # the line (a command with a comma is quoted).
  awk -F, 'NR == 2 {print $(NF - 6)}' "$scratch/round.csv" >>"$scratch/${files[0]}"
  awk -F, 'NR == 3 {print $(NF - 6)}' "$scratch/round.csv" >>"$scratch/${files[1]}"
done

median() { sort -g "$1" | awk '{t[NR] = $1} END {print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2}'; }
awk -v a="$(median "$scratch/a")" -v b="$(median "$scratch/b")" -v na="$name_a" -v nb="$name_b" -v n="$rounds" \
  'BEGIN {printf "  %-40s %8.3f ms\n  %-40s %8.3f ms\n  ratio: %.2fx (medians of %d runs each, alternating)\n", na, a * 1000, nb, b * 1000, a / b, n}'
