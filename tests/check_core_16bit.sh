#!/bin/sh
# Compiles every core source as a freestanding 16-bit x86 program, the way the
# DOS build will, and fails when the core needs anything beyond the platform
# interface and the few memory routines the compiler itself may call.
# Usage: check_core_16bit.sh SOURCE_DIR BUILD_DIR CORE_SOURCE...
set -eu
src=$1
build=$2
out=$build/core16
shift 2
cd "$src"  # the core target may name its sources relative to the tree
rm -rf "$out"
mkdir -p "$out"
flags="-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -fno-threadsafe-statics -std=c++17 -Os -Wall -fno-pic -fno-pie"
objects=""
for file in "$@"; do
  object="$out/$(basename "$file" .cpp).o"
  g++ $flags -I"$src" -I"$build/generated" -c "$file" -o "$object"
  objects="$objects $object"
done
ld -m elf_i386 -r -o "$out/core.o" $objects
undefined=$(nm -u "$out/core.o" | awk '{print $2}' | grep -v -E '^(Platform[A-Za-z]+|_Z[0-9]+Platform[A-Za-z]+.*|memcpy|memset|memmove|memcmp)$' || true)
if [ -n "$undefined" ]; then
  echo "core reaches outside the platform interface:" >&2
  echo "$undefined" >&2
  exit 1
fi
echo "core compiles freestanding for 16-bit x86"
