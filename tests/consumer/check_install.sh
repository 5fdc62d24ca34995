#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, then builds and runs the consumer against it,
# once through find_package and once through pkg-config, running the plugin folder PLUGIN; when
# the Qt widgets were installed, the same for the host of the management screen.
# Usage: check_install.sh BUILD_DIR PLUGIN
set -euo pipefail
build_dir=$1
plugin=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer" "$plugin"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
c++ -std=c++23 "$source_dir/main.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs quillantra)
"$work/consumer-pc" "$plugin"
if [ -f "$work/prefix/lib/pkgconfig/quillantra-qt.pc" ]; then
  "$work/build/qt_consumer" "$plugin" "$work/screen.png"
  test -s "$work/screen.png"
  c++ -std=c++23 "$source_dir/qt_main.cpp" -o "$work/qt-consumer-pc" \
    $(pkg-config --cflags --libs quillantra-qt)
  "$work/qt-consumer-pc" "$plugin" "$work/screen-pc.png"
fi
