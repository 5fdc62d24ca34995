#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layout check refuses what it should: a class whose recorded size changed, and an exported
# class that nobody measures; the real record passes.
# Usage: check_class_layout_test.sh RECORD SIZES_PROGRAM HEADER_FOLDER
set -euo pipefail
record=$1 program=$2 headers=$3
check="$(dirname "$0")/check_class_layout.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$record" "$program" "$headers" >/dev/null

# One class grown by a pointer.
awk 'NR == 1 { $2 = $2 + 8 } { print }' "$record" >"$work/grown"
if "$check" "$work/grown" "$program" "$headers" >/dev/null 2>&1; then
  echo "a changed size passed the check" >&2
  exit 1
fi

# A new exported class in the headers that the sizes program does not print.
mkdir "$work/headers"
cp "$headers"/*.h "$work/headers/"
printf 'class QUILLANTRA_EXPORT Unmeasured {};\n' >"$work/headers/unmeasured.h"
if "$check" "$record" "$program" "$work/headers" >/dev/null 2>"$work/err"; then
  echo "an unmeasured exported class passed the check" >&2
  exit 1
fi
grep -q "Unmeasured is not measured" "$work/err"
echo "layout check refuses changed sizes and unmeasured classes"
