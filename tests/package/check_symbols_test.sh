#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_symbols.sh against a small library that exports one name of each kind it must refuse
# (and one it must accept): the check fails and names exactly the two bad ones.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/include"
cat >"$work/include/api.h" <<'H'
namespace quillantra { int exported(); }
H
cat >"$work/lib.cpp" <<'C'
namespace quillantra {
int exported() { return 1; }
struct InternalOnly { static int leaked(); };
int InternalOnly::leaked() { return 2; }
}
int outsideTheNamespace() { return 3; }
C
c++ -shared -fPIC "$work/lib.cpp" -o "$work/libfixture.so"
if "$source_dir/check_symbols.sh" "$work/libfixture.so" "$work/include" 2>"$work/errors"; then
  echo "check_symbols.sh accepted a library with foreign symbols" >&2
  exit 1
fi
expected="not declared in an installed header (InternalOnly): quillantra::InternalOnly::leaked()
outside namespace quillantra: outsideTheNamespace()"
if [ "$(sort "$work/errors")" != "$expected" ]; then
  echo "unexpected report:" >&2
  cat "$work/errors" >&2
  exit 1
fi
