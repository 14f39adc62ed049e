#!/usr/bin/env bash
# Unpacks Debian's PACKAGE for the processor ARCH (arm64, armhf, s390x)
# into DIR, for a cross build to take its headers and archive from:
#   unpack-target-package.sh ARCH PACKAGE DIR
# apt-get downloads it as it does any package; apt must know ARCH
# (dpkg --add-architecture ARCH && apt-get update, as .ci/run does).
set -euo pipefail
arch=$1 package=$2 dir=$3
work=$(mktemp -d)
chmod a+rwx "$work"  # apt downloads as its own user, _apt
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get download -qq "$package:$arch" >/dev/null); then
  echo "$package:$arch could not be downloaded: dpkg --add-architecture $arch && apt-get update" >&2
  exit 1
fi
mkdir -p "$dir"
dpkg-deb -x "$work"/*.deb "$dir"
