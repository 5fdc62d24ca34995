#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build tree into a temporary prefix and checks it as a host sees it: no installed
# file names the build or source folder, and the checks of check_prefix.sh.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR PLUGIN
set -euo pipefail
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
plugin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Stripped, as the packages are: their debug information goes into separate -dbgsym packages.
cmake --install "$build_dir" --prefix "$work/prefix" --strip >/dev/null
for folder in "$build_dir" "$source_dir"; do
  if grep -rlF "$folder" "$work/prefix" >&2; then
    echo "check_install: these installed files name the folder $folder" >&2
    exit 1
  fi
done
"$(dirname "$0")/check_prefix.sh" "$work/prefix" "$plugin"
