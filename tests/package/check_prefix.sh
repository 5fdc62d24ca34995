#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an installed Quillantra below PREFIX as a host sees it: the exported symbols of each
# shipped library, every installed header on its own, and a consumer built through
# find_package and through pkg-config that runs the plugin folder PLUGIN, the same for a host of
# the host kit (which scans the user plugins beside PLUGIN); when the Qt widgets
# are installed, the same for a host of the management screen, which enables the plugin and
# draws the screen.
# With --no-headers the header checks are left out (another test made them on the same headers).
# Usage: check_prefix.sh [--no-headers] PREFIX PLUGIN
set -euo pipefail
check_headers=ON
if [ "$1" = "--no-headers" ]; then
  check_headers=OFF
  shift
fi
prefix=$(cd "$1" && pwd)
plugin=$2
# The host consumer scans the folder of user plugins beside it, where the todo collector is.
plugins=$(cd "$(dirname "$plugin")/../user" && pwd)
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pc_file=$(find "$prefix" -path '*/pkgconfig/quillantra.pc' | head -n1)
[ -n "$pc_file" ] || { echo "check_prefix: no quillantra.pc below $prefix" >&2; exit 1; }
pc_dir=$(dirname "$pc_file")
libdir=$(dirname "$pc_dir")
include_dir="$prefix/include"

# The symbols of each shared library (none in a static build).
shopt -s nullglob
for library in "$libdir"/libquillantra*.so.*; do
  [ -L "$library" ] && continue
  "$source_dir/check_symbols.sh" "$library" "$include_dir"
done
shopt -u nullglob

# Every header on its own, and the consumers through find_package.
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DQUILLANTRA_INCLUDE_DIR="$include_dir" -DQUILLANTRA_CHECK_HEADERS=$check_headers >/dev/null
cmake --build "$work/build" >/dev/null
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
"$work/build/consumer" "$plugin"
"$work/build/host_consumer" "$plugins" "$(mktemp -d "$work/host.XXXXXX")"

# The consumer through pkg-config: one library, or with a static build what it links too.
# The .pc files name the prefix they were configured for; this copy sits below $prefix, so
# they are read from copies that name it instead.
mkdir "$work/pkgconfig"
for pc in "$pc_dir"/quillantra*.pc; do
  sed "s|^prefix=.*|prefix=$prefix|" "$pc" >"$work/pkgconfig/$(basename "$pc")"
done
export PKG_CONFIG_PATH="$work/pkgconfig"
pc_flags=(--cflags --libs)
if [ -e "$libdir/libquillantra.so" ]; then
  libs=$(pkg-config --libs quillantra)
  if [ "$(wc -w <<<"$libs")" -ne 2 ]; then
    echo "check_prefix: pkg-config --libs quillantra gives more than one library: $libs" >&2
    exit 1
  fi
else
  pc_flags+=(--static)
fi
c++ -std=c++23 "$source_dir/consumer.cpp" -o "$work/consumer-pc" \
  $(pkg-config "${pc_flags[@]}" quillantra)
"$work/consumer-pc" "$plugin"
c++ -std=c++23 "$source_dir/host_main.cpp" -o "$work/host-consumer-pc" \
  $(pkg-config "${pc_flags[@]}" quillantra-host)
"$work/host-consumer-pc" "$plugins" "$(mktemp -d "$work/host.XXXXXX")"

if [ -f "$pc_dir/quillantra-qt.pc" ]; then
  "$work/build/qt_consumer" "$plugin" "$work/screen.png"
  test -s "$work/screen.png"
  # Qt built with reduced relocations needs its hosts compiled with -fPIC, which its own
  # pkg-config files leave to the host as well.
  c++ -std=c++23 -fPIC "$source_dir/qt_main.cpp" -o "$work/qt-consumer-pc" \
    $(pkg-config "${pc_flags[@]}" quillantra-qt)
  "$work/qt-consumer-pc" "$plugin" "$work/screen-pc.png"
  test -s "$work/screen-pc.png"
fi
