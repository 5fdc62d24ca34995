#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Our programs are hosts like any other: what they include from the libraries must be installed
# interface. Fails when a program's source (tests aside) includes a header that is neither the
# program's own nor installed.
# Usage: check_program_includes.sh SOURCE_DIR INSTALLED_HEADERS_FILE
set -euo pipefail
source_dir=$1 installed=$2

status=0
for program in tools/quillantra tools/plugin-manager apps/notes; do
  for file in "$source_dir/$program"/*.cpp "$source_dir/$program"/*.h; do
    case "$file" in *_test.cpp | *_testing.cpp | *_testing.h) continue ;; esac
    while read -r header; do
      [[ -e "$source_dir/$program/$header" ]] && continue
      [[ "$header" == ui_*.h ]] && continue  # the program's own forms
      grep -qxF "$header" "$installed" && continue
      echo "${file#"$source_dir"/} includes $header, which is not installed" >&2
      status=1
    done < <(sed -nE -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' \
      -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<(quillantra[^>]*)>.*/\1/p' "$file")
  done
done
exit $status
