#!/bin/sh
# Compiles every core source as a freestanding 16-bit x86 program with the DOS
# program's own compiler and flags, and fails when the core needs anything
# beyond the platform interface and the few memory routines the compiler
# itself may call. The objects are made without link-time optimisation, so
# that nm can read them.
# Usage: check_core_16bit.sh SOURCE_DIR BUILD_DIR COMPILER "FLAGS" CORE_SOURCE...
set -eu
src=$1
build=$2
compiler=$3
flags=$4
out=$build/core16
shift 4
cd "$src"  # the core target may name its sources relative to the tree
rm -rf "$out"
mkdir -p "$out"
objects=""
for file in "$@"; do
  object="$out/$(echo "$file" | tr '/' '_').o"
  $compiler $flags -fno-lto -I"$src" -I"$build/generated" -c "$file" -o "$object"
  objects="$objects $object"
done
$compiler $flags -fno-lto -r -o "$out/core.o" $objects
undefined=$(nm -u "$out/core.o" | awk '{print $2}' | grep -v -E '^(Platform[A-Za-z]+|_Z[0-9]+Platform[A-Za-z]+.*|memcpy|memset|memmove|memcmp)$' || true)
if [ -n "$undefined" ]; then
  echo "core reaches outside the platform interface:" >&2
  echo "$undefined" >&2
  exit 1
fi
echo "core compiles freestanding for 16-bit x86"
