#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Our programs are hosts like any other: what they include from the libraries must be installed
# interface. Fails when a program's source (tests aside) includes a header that is neither the
# program's own, nor installed, nor one of the internal headers still listed as awaiting a
# public form; and when a listed header is no longer included, so that the list only shrinks.
# Usage: check_program_includes.sh SOURCE_DIR INSTALLED_HEADERS_FILE PENDING_FILE
set -euo pipefail
source_dir=$1 installed=$2 pending=$3
used=$(mktemp)
trap 'rm -f "$used"' EXIT

status=0
for program in tools/quillantra tools/plugin-manager apps/notes; do
  for file in "$source_dir/$program"/*.cpp "$source_dir/$program"/*.h; do
    case "$file" in *_test.cpp | *_testing.cpp | *_testing.h) continue ;; esac
    while read -r header; do
      [[ -e "$source_dir/$program/$header" ]] && continue
      [[ "$header" == ui_*.h ]] && continue  # the program's own forms
      grep -qxF "$header" "$installed" && continue
      if grep -qxF "$program $header" "$pending"; then
        echo "$program $header" >>"$used"
        continue
      fi
      echo "${file#"$source_dir"/} includes $header, which is not installed" >&2
      status=1
    done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
  done
done
while read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  if ! grep -qxF "$line" "$used"; then
    echo "$pending lists \"$line\", which is no longer included: remove the line" >&2
    status=1
  fi
done <"$pending"
exit $status
