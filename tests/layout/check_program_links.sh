#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Our programs link the shipped libraries as any host does, never the modules' archives. Fails
# for a program that
#   - needs a library of ours that is not one of the shipped ones (by SONAME), or none of them;
#   - defines a symbol that one of our archives defines (its code was copied in from there);
#   - needs a symbol of ours that no shipped library exports.
# Weak definitions (inline functions and templates of the public headers) are every user's
# own copies and are not counted.
# Usage: check_program_links.sh --libraries LIBRARY... --archives ARCHIVE... --programs PROGRAM...
set -euo pipefail
libraries=() archives=() programs=()
list=
for argument in "$@"; do
  case "$argument" in
    --libraries | --archives | --programs) list=${argument#--} ;;
    *)
      case "$list" in
        libraries) libraries+=("$argument") ;;
        archives) archives+=("$argument") ;;
        programs) programs+=("$argument") ;;
        *) echo "usage: $0 --libraries LIBRARY... --archives ARCHIVE... --programs PROGRAM..." >&2
           exit 2 ;;
      esac ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Strong (global, not weak) definitions: text, data, read-only data, zero-filled data.
strong() { awk 'NF >= 3 && $2 ~ /^[TDRB]$/ { sub(/@.*/, "", $3); print $3 }' | LC_ALL=C sort -u; }

for library in "${libraries[@]}"; do
  objdump -p "$library" | awk '$1 == "SONAME" { print $2 }'
done | LC_ALL=C sort -u >"$work/sonames"
for library in "${libraries[@]}"; do
  nm -D --defined-only "$library"
done | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | LC_ALL=C sort -u >"$work/exported"
for archive in "${archives[@]}"; do
  nm --defined-only "$archive" 2>/dev/null || true
done | strong >"$work/internal"

status=0
fail() {
  echo "$1" >&2
  status=1
}
for program in "${programs[@]}"; do
  name=$(basename "$program")
  readelf -d "$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p' >"$work/needed"
  ours=$(grep -E '^libquillantra' "$work/needed" || true)
  [ -n "$ours" ] || fail "$name needs none of the shipped libraries: it links our code statically"
  for soname in $ours; do
    grep -qxF "$soname" "$work/sonames" || fail "$name needs $soname, which is not shipped"
  done
  # The full symbol table where there is one (a stripped program keeps the dynamic one only).
  { nm --defined-only "$program" 2>/dev/null || nm -D --defined-only "$program"; } | strong \
    >"$work/defined"
  LC_ALL=C comm -12 "$work/defined" "$work/internal" >"$work/copied"
  if [ -s "$work/copied" ]; then
    fail "$name defines $(wc -l <"$work/copied") symbols of our archives, among them:
$(head -n 5 "$work/copied" | c++filt | sed 's/^/  /')"
  fi
  nm -D --undefined-only "$program" | awk '{ sub(/@.*/, "", $2); print $2 }' |
    grep -E '10quillantra|quillantra_' | LC_ALL=C sort -u >"$work/wanted" || true
  LC_ALL=C comm -23 "$work/wanted" "$work/exported" >"$work/unexported"
  if [ -s "$work/unexported" ]; then
    fail "$name needs symbols of ours that no shipped library exports, among them:
$(head -n 5 "$work/unexported" | c++filt | sed 's/^/  /')"
  fi
done
exit $status
