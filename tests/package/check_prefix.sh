#!/usr/bin/env bash
# Checks an installed Quillantra below PREFIX as a host sees it: the exported symbols of each
# shipped library, every installed header on its own, and a consumer built through
# find_package and through pkg-config that runs the plugin folder PLUGIN.
# Usage: check_prefix.sh PREFIX PLUGIN
set -euo pipefail
prefix=$(cd "$1" && pwd)
plugin=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pc_file=$(find "$prefix" -path '*/pkgconfig/quillantra.pc' | head -n1)
[ -n "$pc_file" ] || { echo "check_prefix: no quillantra.pc below $prefix" >&2; exit 1; }
pc_dir=$(dirname "$pc_file")
libdir=$(dirname "$pc_dir")
include_dir="$prefix/include/quillantra"

# The symbols of each shared library (none in a static build).
shopt -s nullglob
for library in "$libdir"/libquillantra*.so.*; do
  [ -L "$library" ] && continue
  "$source_dir/check_symbols.sh" "$library" "$include_dir"
done
shopt -u nullglob

# Every header on its own, and the consumer through find_package.
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DQUILLANTRA_INCLUDE_DIR="$include_dir" >/dev/null
cmake --build "$work/build" >/dev/null
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$work/build/consumer" "$plugin"

# The consumer through pkg-config: one library, or with a static build what it links too.
pc_flags=(--cflags --libs)
if [ -e "$libdir/libquillantra.so" ]; then
  libs=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --libs quillantra)
  if [ "$(wc -w <<<"$libs")" -ne 2 ]; then
    echo "check_prefix: pkg-config --libs quillantra gives more than one library: $libs" >&2
    exit 1
  fi
else
  pc_flags+=(--static)
fi
c++ -std=c++23 "$source_dir/consumer.cpp" -o "$work/consumer-pc" \
  $(PKG_CONFIG_PATH="$pc_dir" pkg-config "${pc_flags[@]}" quillantra)
"$work/consumer-pc" "$plugin"
