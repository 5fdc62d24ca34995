#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the symbols file (deb-symbols(5)) of the shared libraries LIBRARY...: one section per
# library, headed by its SONAME and the package that ships it (libquillantra-host.so.0 in
# libquillantra-host0), one line per exported symbol with its symbol version. A symbol already listed in
# OLD_FILE keeps the package version it has there; a new one gets VERSION. So an unchanged
# library reproduces OLD_FILE exactly, and a removed or changed symbol shows as a changed line
# in review. The reviewed file names symbols in their readable (c++) form; with --mangled the
# lines name them as the linker does, which is the form a binary package carries. The version
# nodes are listed too, as dpkg-gensymbols lists them.
# Usage: abi_symbols.sh [--mangled] OLD_FILE VERSION LIBRARY...
set -euo pipefail
mangled=0
if [ "$1" = "--mangled" ]; then
  mangled=1
  shift
fi
old_file=$1
version=$2
shift 2
for library in "$@"; do
  soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
  package=$(sed -E 's/\.so\.([0-9]+)$/\1/' <<<"$soname")
  echo "$soname $package #MINVER#"
  # The Qt headers have a -dev package of their own; the core's and the host kit's share one.
  dev_package=libquillantra-dev
  [ "$package" != libquillantra-qt0 ] || dev_package=libquillantra-qt-dev
  [ $mangled -eq 1 ] || echo "* Build-Depends-Package: $dev_package"
  # The symbol version nodes themselves (QUILLANTRA_0), which the dynamic symbol table holds as
  # absolute symbols and dpkg-gensymbols lists first.
  nm -D --defined-only --with-symbol-versions "$library" | awk '$2 == "A" { print $3 }' |
    sed -E 's/@.*//' | LC_ALL=C sort -u | while read -r node; do
      known=$(grep -F -m1 " $node@$node " "$old_file" 2>/dev/null || true)
      symbol_version=$version
      [ -z "$known" ] || symbol_version=${known##* }
      echo " $node@$node $symbol_version"
    done
  # "mangled<TAB>demangled", both with the symbol version, sorted by the readable form.
  nm -D --defined-only --with-symbol-versions "$library" | awk '$2 != "A" { print $3 }' |
    sed -E 's/@@/@/' | LC_ALL=C sort -u >"${TMPDIR:-/tmp}/abi_symbols.$$"
  paste "${TMPDIR:-/tmp}/abi_symbols.$$" <(c++filt <"${TMPDIR:-/tmp}/abi_symbols.$$") |
    LC_ALL=C sort -t $'\t' -k2 | while IFS=$'\t' read -r raw readable; do
      line=" (c++)\"$readable\""
      known=$(grep -F -m1 "$line " "$old_file" 2>/dev/null || true)
      symbol_version=$version
      [ -z "$known" ] || symbol_version=${known##* }
      if [ $mangled -eq 1 ]; then echo " $raw $symbol_version"; else echo "$line $symbol_version"; fi
    done | uniq  # constructor and destructor variants read the same
  rm -f "${TMPDIR:-/tmp}/abi_symbols.$$"
done
