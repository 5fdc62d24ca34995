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
# The same in UTF-16, the form in which Qt's string literals hold their text.
python3 - "$work/prefix" "$build_dir" "$source_dir" <<'PYTHON'
import os
import sys

prefix, folders = sys.argv[1], sys.argv[2:]
failed = False
for folder in folders:
    needle = folder.encode("utf-16-le")
    for place, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(place, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as file:
                    if needle in file.read():
                        print(f"check_install: {path} names the folder {folder} in UTF-16",
                              file=sys.stderr)
                        failed = True
sys.exit(1 if failed else 0)
PYTHON
"$(dirname "$0")/check_prefix.sh" "$work/prefix" "$plugin"
