#!/usr/bin/env bash
# On aarch64 the line count's vector code must compile to NEON's 16-byte
# compares, not to a byte at a time. Arguments: the target's objdump, then
# the objects of the core library (line_scan's is looked at).
set -euo pipefail
objdump=$1
shift
for object in "$@"; do
  case $object in
    */line_scan.cc.o)
      compares=$("$objdump" -d "$object" | grep -cE 'cmeq[[:space:]]+v[0-9]+\.16b, v[0-9]+\.16b, v[0-9]+\.16b' || true)
      echo "16-byte NEON compares in $object: $compares"
      [ "$compares" -gt 0 ]
      exit
      ;;
  esac
done
echo "no line_scan object among: $*"
exit 1
