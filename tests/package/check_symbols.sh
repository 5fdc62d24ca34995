#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the exported symbols of an installed library: each must lie in namespace quillantra
# (its type information, virtual tables and hash functions included), and every quillantra
# name in it must be declared in an installed header, so that nothing of an internal header is
# reachable. Prints every offending symbol and fails.
# Usage: check_symbols.sh LIBRARY INCLUDE_DIR
set -euo pipefail
library=$1
include_dir=$2

# Every identifier that the installed headers spell.
declared=$(mktemp)
trap 'rm -f "$declared"' EXIT
find "$include_dir" -name '*.h' -exec cat {} + | grep -o '[A-Za-z_][A-Za-z0-9_]*' | sort -u >"$declared"

symbols=$(nm -D --defined-only -C "$library" | awk '$2 != "A"' | cut -d' ' -f3- | sed 's/@.*$//')
if [ -z "$symbols" ]; then
  echo "check_symbols: $library exports nothing" >&2
  exit 1
fi
bad=0
while IFS= read -r symbol; do
  entity=$(sed -E 's/^(typeinfo name for|typeinfo for|vtable for|VTT for|non-virtual thunk to|virtual thunk to|guard variable for) //' <<<"$symbol")
  case "$entity" in
    quillantra::* | "std::hash<quillantra::"*) ;;
    *)
      echo "outside namespace quillantra: $symbol" >&2
      bad=1
      continue
      ;;
  esac
  for name in $(grep -o 'quillantra::[A-Za-z_][A-Za-z0-9_]*' <<<"$entity" | sed 's/^quillantra:://' | sort -u); do
    if ! grep -qx "$name" "$declared"; then
      echo "not declared in an installed header ($name): $symbol" >&2
      bad=1
    fi
  done
done <<<"$symbols"
exit $bad
