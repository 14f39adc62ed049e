#!/usr/bin/env bash
# A run's cost against the floor of its job and against the size of its
# screens' folder, in one interleaved run (bench/interleave.c): the floor
# (bench/floor.c: the two inputs read, the two screens written to a
# temporary, synced, renamed and their folder synced, nothing checked),
# and linepik with 0, 1,000, 10,000 and 200,000 other files beside its
# screens, on tmpfs and on ext4; then the system calls of one run on the
# shipped example (strace -f -c), as root and as the user nobody.
#
#   bench/folder.sh [LINEPIK [ROUNDS]]
#     LINEPIK (default build-static/linepik, -DLINEPIK_STATIC=ON) is the
#     program timed; ROUNDS (default 300) the runs of each, medians.
#
# As root the script runs in a mount namespace of its own (unshare -m):
# tmpfs and an ext4 image, loop-mounted, both gone when it ends. Not as
# root, it says so and takes /dev/shm for tmpfs and $TMPDIR's own file
# system for the disk. The folders start with the example's LINEPIK.CFG,
# LINES.DAT and screens already written, as a scheduled job finds them.
# Needs cc (the floor and the timer are C, built -static-pie as the
# release program is) and, for ext4, mkfs.ext4; strace for the calls.
set -euo pipefail
cd "$(dirname "$0")/.."
linepik=$(realpath "${1:-build-static/linepik}")
rounds=${2:-300}
[[ -x $linepik ]] || { echo "no program $linepik: build it (cmake -DLINEPIK_STATIC=ON), or name one" >&2; exit 1; }

if [[ $(id -u) == 0 && -z ${LINEPIK_BENCH_NAMESPACE:-} ]]; then
  exec env LINEPIK_BENCH_NAMESPACE=1 unshare -m --propagation private "$0" "$linepik" "$rounds"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/linepik-folder-XXXXXX")
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[$i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

build() { ${CC:-cc} -O2 -static-pie -o "$1" "$2" 2>/dev/null || ${CC:-cc} -O2 -static -o "$1" "$2"; }
build "$work/floor" bench/floor.c
build "$work/interleave" bench/interleave.c
cp "$linepik" "$work/linepik"

declare -A root_of
if [[ -n ${LINEPIK_BENCH_NAMESPACE:-} ]]; then
  mkdir "$work/tmpfs" "$work/ext4"
  mount -t tmpfs -o size=4g tmpfs "$work/tmpfs" && mounts+=("$work/tmpfs")
  truncate -s 2G "$work/ext4.img"
  mkfs.ext4 -q -F -N 400000 "$work/ext4.img"
  mount -o loop "$work/ext4.img" "$work/ext4" && mounts+=("$work/ext4")
  root_of=([tmpfs]=$work/tmpfs [ext4]=$work/ext4)
  where="tmpfs and an ext4 image loop-mounted, in a mount namespace of the script's own"
else
  shm=$(mktemp -d /dev/shm/linepik-folder-XXXXXX)
  mounts=()
  trap 'rm -rf "$work" "$shm"' EXIT
  mkdir "$work/disk"
  root_of=([tmpfs]=$shm [ext4]=$work/disk)
  where="not root, so no ext4 image can be mounted: /dev/shm, and $(df -T --output=fstype "$work" | tail -1) at ${TMPDIR:-/tmp}"
fi

sizes=(0 1000 10000 200000)
pairs=()
for system in tmpfs ext4; do
  root=${root_of[$system]}
  for folder in floor "${sizes[@]}"; do
    dir=$root/$folder
    mkdir "$dir"
    cp examples/LINEPIK.CFG examples/LINES.DAT "$dir/"
    if [[ $folder == floor ]]; then
      (cd "$dir" && "$work/floor" >/dev/null)
      pairs+=("$dir" "$work/floor")
    else
      "$work/interleave" fill "$dir" "$folder"
      (cd "$dir" && "$work/linepik" >/dev/null)
      pairs+=("$dir" "$work/linepik")
    fi
  done
done

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "linepik: $linepik"
echo "File systems: $where"
echo "Medians of $rounds runs each, all $((${#pairs[@]} / 2)) commands interleaved run by run:"
mapfile -t medians < <("$work/interleave" "$rounds" "${pairs[@]}")
echo
printf '%-6s %10s %22s %22s %22s %22s\n' "" floor "0 other files" "1,000" "10,000" "200,000"
for s in 0 1; do
  base=$((s * 5))
  floor=${medians[$base]} empty=${medians[$((base + 1))]}
  line=$(printf '%-6s %8.3f ms' "$([[ $s == 0 ]] && echo tmpfs || echo ext4)" "$floor")
  for i in 1 2 3 4; do
    t=${medians[$((base + i))]}
    if [[ $i == 1 ]]; then
      line+=$(awk -v t="$t" -v f="$floor" 'BEGIN {printf "   %7.3f ms (%.2fx floor)", t, t / f}')
    else
      line+=$(awk -v t="$t" -v e="$empty" 'BEGIN {printf "   %7.3f ms (%.2fx empty)", t, t / e}')
    fi
  done
  echo "$line"
done

if command -v strace >/dev/null; then
  echo
  calls() {  # the system calls of one run of $2 in $1, as the user $3 (empty: this one)
    local out=$work/out/strace.txt
    rm -f "$out"
    if [[ -n $3 ]]; then
      (cd "$1" && runuser -u "$3" -- strace -f -c -U calls,name -o "$out" "$2" >/dev/null)
    else
      (cd "$1" && strace -f -c -U calls,name -o "$out" "$2" >/dev/null)
    fi
    awk '$2 == "total" {print $1}' "$out"
  }
  example=$work/example
  mkdir "$example" "$work/out"
  chmod 1777 "$work/out"
  cp examples/LINEPIK.CFG examples/LINES.DAT "$example/"
  (cd "$example" && "$work/linepik" >/dev/null && "$work/floor" >/dev/null)
  line="System calls of one run on the shipped example (strace -f -c): linepik $(calls "$example" "$work/linepik" "")"
  line+=" as $(id -un)"
  if [[ $(id -u) == 0 ]] && id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
    chown -R nobody "$example"
    line+=", $(calls "$example" "$work/linepik" nobody) as nobody"
  fi
  echo "$line; the floor $(calls "$example" "$work/floor" "")"
fi
