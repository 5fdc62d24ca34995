#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build tree into a temporary prefix and checks it as a host sees it.
# Usage: check_install.sh BUILD_DIR PLUGIN
set -euo pipefail
build_dir=$1
plugin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
"$(dirname "$0")/check_prefix.sh" "$work/prefix" "$plugin"
