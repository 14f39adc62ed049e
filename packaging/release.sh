#!/usr/bin/env bash
# Builds the release files from a clean checkout, each in a fresh build
# folder, and leaves them with their SHA256SUMS in DIST:
#   packaging/release.sh DIST [PART...]
# PART is any of linux-x86_64 linux-aarch64 linux-armhf windows-x86_64
# deb-amd64 deb-arm64 deb-armhf (default: all of them).
#
# The archives hold what `cmake --install` puts in a staging folder, so
# whatever the project installs goes in. The Linux archives' programs are
# linked static (LINEPIK_STATIC); the Debian packages are CPack's, linked
# dynamically. The bytes depend on the sources alone: SOURCE_DATE_EPOCH is
# the last commit's time, the objects hold no folder paths, and every
# archive lists its files sorted, owned by 0:0, with that time.
#
# Before packing, each static Linux build runs its whole-program tests
# (ctest -L program; under qemu-user for the ARM ones) and lintian checks
# each Debian package when it is installed. LINEPIK_RELEASE_TESTS=0 leaves
# both out. LINEPIK_RELEASE_JOBS sets the build's parallel jobs (default 4).
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,5p' "$0" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dist=$(cd "$1" && pwd)
shift
all_parts=(linux-x86_64 linux-aarch64 linux-armhf windows-x86_64 deb-amd64 deb-arm64 deb-armhf)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=("${all_parts[@]}")
tests=${LINEPIK_RELEASE_TESTS:-1}
jobs=${LINEPIK_RELEASE_JOBS:-4}
fail() { echo "release: $*" >&2; exit 1; }

for part in "${parts[@]}"; do
  [[ " ${all_parts[*]} " == *" $part "* ]] || fail "no such part: $part (parts: ${all_parts[*]})"
done
[ -z "$(git -C "$src" status --porcelain --untracked-files=no)" ] ||
  fail "the checkout has uncommitted changes: a release is built from a commit"

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
export LC_ALL=C
umask 022
work=$src/build-release
rm -rf "$work"
mkdir -p "$work"

# configure NAME CMAKE_ARGUMENT...: a fresh build folder $work/NAME.
configure() {
  local dir=$work/$1
  shift
  echo "== $(basename "$dir")"
  cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; fail "configuring $dir"; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -40 "$dir.build.log"; fail "building $dir"; }
}

# The version, from the project() call, as CMake read it.
version_of() {
  sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"
}

# Fixed modes (the owner writes, all read; executables stay executable)
# and the commit's time on everything under $1.
normalize() {
  chmod -R u+rw,go-w,a+rX "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Every manual page of the tree must be in the staged folder $1, as the
# file name pattern $2 makes of its name (PAGE.1.gz or PAGE.html).
check_manuals() {
  local page name
  for page in "$src"/man/*.1; do
    name=$(basename "$page" .1)
    [ -n "$(find "$1" -name "${2//PAGE/$name}")" ] || fail "${2//PAGE/$name} is not in $1"
  done
}

produced=()

# linux-ARCH: the static programs, their manual pages, LICENSE, README.md
# and the example in linepik-VERSION-linux-ARCH.tar.gz.
linux_archive() {
  local arch=$1 toolchain=$2 dir=$work/linux-$1
  local args=(-DLINEPIK_STATIC=ON -DBUILD_TESTING="$([ "$tests" = 0 ] && echo OFF || echo ON)")
  [ -z "$toolchain" ] || args+=(--toolchain "$src/cmake/$toolchain")
  configure "linux-$arch" "${args[@]}"
  if [ "$tests" != 0 ]; then
    ctest --test-dir "$dir" -L program -j "$jobs" --output-on-failure >"$dir.test.log" 2>&1 ||
      { cat "$dir.test.log"; fail "the whole-program tests of linux-$arch"; }
    grep -E '^[0-9]+% tests passed' "$dir.test.log"
  fi
  local name=linepik-$(version_of "$dir")-linux-$arch stage=$work/stage-linux-$arch
  cmake --install "$dir" --prefix "$stage/$name" --strip >/dev/null
  local program
  for program in "$stage/$name"/bin/*; do
    ! readelf -lW "$program" | grep -q INTERP || fail "$program is not linked static"
  done
  check_manuals "$stage/$name" "PAGE.1*"
  normalize "$stage"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --format=gnu \
    -C "$stage" -cf - "$name" | gzip -9n >"$dist/$name.tar.gz"
  produced+=("$name.tar.gz")
}

# windows-x86_64: linepik-VERSION-windows-x86_64.zip of the install, whose
# manual pages are HTML; the example keeps its CR LF lines.
windows_archive() {
  local dir=$work/windows-x86_64
  configure windows-x86_64 --toolchain "$src/cmake/windows-x86_64.cmake" -DBUILD_TESTING=OFF
  local name=linepik-$(version_of "$dir")-windows-x86_64 stage=$work/stage-windows-x86_64
  cmake --install "$dir" --prefix "$stage/$name" --strip >/dev/null
  check_manuals "$stage/$name" "PAGE.html"
  normalize "$stage"
  rm -f "$dist/$name.zip"
  # Sorted names, no folder entries, no owner or extra time fields; with
  # TZ=UTC the stored DOS times are the commit's.
  (cd "$stage" && find "$name" -type f | sort | TZ=UTC zip -q -9 -X -D -@ "$dist/$name.zip")
  produced+=("$name.zip")
}

# deb-ARCH: CPack's package of a dynamic build, packed again by dpkg-deb
# (which takes SOURCE_DATE_EPOCH) over a tree with the commit's time, as
# CPack puts the build's times in.
debian_package() {
  local arch=$1 toolchain=$2 dir=$work/deb-$1
  local args=(-DBUILD_TESTING=OFF)
  [ -z "$toolchain" ] || args+=(--toolchain "$src/cmake/$toolchain")
  configure "deb-$arch" "${args[@]}"
  (cd "$dir" && cpack -G DEB -B "$dir/cpack" >"$dir.cpack.log" 2>&1) || { cat "$dir.cpack.log"; fail "cpack in $dir"; }
  local debs=("$dir"/cpack/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $dir/cpack"
  local deb=${debs[0]} tree=$work/deb-tree-$arch
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$(basename "$deb") is not for $arch"
  dpkg-deb -R "$deb" "$tree"
  normalize "$tree"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$dist/$(basename "$deb")" >/dev/null
  produced+=("$(basename "$deb")")
  if [ "$tests" != 0 ]; then
    if command -v lintian >/dev/null; then
      lintian --fail-on error,warning --display-level ">=warning" "$dist/$(basename "$deb")" ||
        fail "lintian on $(basename "$deb")"
      echo "lintian: $(basename "$deb") clean at warning level"
    else
      echo "lintian not installed: $(basename "$deb") not checked"
    fi
  fi
}

for part in "${parts[@]}"; do
  case $part in
    linux-x86_64) linux_archive x86_64 "" ;;
    linux-aarch64) linux_archive aarch64 linux-aarch64.cmake ;;
    linux-armhf) linux_archive armhf linux-armhf.cmake ;;
    windows-x86_64) windows_archive ;;
    deb-amd64) debian_package amd64 "" ;;
    deb-arm64) debian_package arm64 linux-aarch64.cmake ;;
    deb-armhf) debian_package armhf linux-armhf.cmake ;;
  esac
done

(cd "$dist" && printf '%s\n' "${produced[@]}" | sort | xargs sha256sum -- >SHA256SUMS)
echo "== $dist"
(cd "$dist" && sha256sum -c --quiet SHA256SUMS && ls -l "${produced[@]}" SHA256SUMS)
