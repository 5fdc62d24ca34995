#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the API reference from DOXYFILE into OUTPUT and fails on any warning (Doxygen's
# exit status, and anything it or the comment filter writes).
# Usage: check_docs.sh DOXYFILE OUTPUT
set -euo pipefail
doxyfile=$1
output=$2
# Doxygen leaves the pages of an earlier run that it no longer writes: start afresh.
rm -rf "$output/html"
mkdir -p "$output"
log=$(QUILLANTRA_DOCS_OUTPUT="$output" doxygen "$doxyfile" 2>&1) || { echo "$log" >&2; exit 1; }
if [ -n "$log" ]; then
  echo "$log" >&2
  exit 1
fi
[ -f "$output/html/index.html" ] || { echo "check_docs: no $output/html/index.html" >&2; exit 1; }
