#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when the exported symbols of the built libraries differ from the reviewed symbols file,
# showing the difference. After an intended change of the interface run scripts/update-abi.
# Usage: check_abi.sh SYMBOLS_FILE VERSION LIBRARY...
set -euo pipefail
symbols_file=$1
current=$(mktemp)
trap 'rm -f "$current"' EXIT
"$(dirname "$0")/abi_symbols.sh" "$@" >"$current"
if ! diff -u "$symbols_file" "$current"; then
  echo "The exported symbols differ from $symbols_file (lines - removed or changed, + added)." >&2
  echo "Removing or changing a symbol breaks hosts; if the change is intended run scripts/update-abi." >&2
  exit 1
fi
