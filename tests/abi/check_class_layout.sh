#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when the exported classes of the Qt library differ in size or alignment from the
# reviewed record, or when an exported class of the installed headers is not measured at all.
# After an intended change (a new major version) run scripts/update-abi.
# Usage: check_class_layout.sh RECORD SIZES_PROGRAM HEADER_FOLDER
set -euo pipefail
record=$1 program=$2 headers=$3
current=$(mktemp)
trap 'rm -f "$current"' EXIT
"$program" | LC_ALL=C sort >"$current"

status=0
for class in $(sed -nE 's/^class QUILLANTRA_EXPORT ([A-Za-z_0-9]+).*/\1/p' "$headers"/*.h); do
  if ! grep -q "^$class " "$current"; then
    echo "The exported class $class is not measured: add it to tests/abi/qt_class_sizes.cpp." >&2
    status=1
  fi
done
if ! diff -u "$record" "$current"; then
  echo "The exported classes' layout differs from $record (name, size, alignment)." >&2
  echo "A changed size breaks hosts built against the library: keep the state behind the" >&2
  echo "class's private pointer; for an intended change of the interface run scripts/update-abi." >&2
  status=1
fi
exit $status
