#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compiles every C++ block of the README's "Using the library" and "Embedding Quillantra"
# sections against the interface headers, so that the examples cannot drift from the code.
# Each block is compiled on its own after a small prelude (below) that declares the names the
# fragments leave to the host: report(), which a host writes to show one error line, and the
# provider and extractor that the isolated-run line passes on.
# Usage: check_readme_snippets.sh README INCLUDE_DIR...
set -euo pipefail
readme=$1
shift
include_flags=()
for dir in "$@"; do include_flags+=(-I "$dir"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/prelude.h" <<'PRELUDE'
#include <memory>
#include <string>

#include "quillantra/isolation/isolated_environment.h"
#include "quillantra/script/extracts_note_id.h"
#include "quillantra/script/input_provider.h"

int report(const std::string& line);
extern std::shared_ptr<quillantra::InputProvider> provider;
extern std::shared_ptr<quillantra::ExtractsNoteID> extractor;
PRELUDE

# One file per block: snippet-N.cpp.
awk -v out="$work" '
  /^## / { inside = ($0 == "## Using the library" || $0 == "## Embedding Quillantra") }
  inside && /^```cpp$/ { n++; file = sprintf("%s/snippet-%d.cpp", out, n); print "#include \"prelude.h\"" > file; next }
  file && /^```$/ { close(file); file = ""; next }
  file { print > file }
' "$readme"

count=0
for snippet in "$work"/snippet-*.cpp; do
  [ -e "$snippet" ] || continue
  count=$((count + 1))
  # Fragments leave what a host does with a value as a comment: unused names are no fault.
  if ! c++ -std=c++23 -fsyntax-only -Wall -Wextra -Werror -Wno-unused -I "$work" "${include_flags[@]}" \
      "$snippet"; then
    echo "check_readme_snippets: block $(basename "$snippet" .cpp) of $readme does not compile:" >&2
    cat -n "$snippet" >&2
    exit 1
  fi
done
if [ "$count" -lt 2 ]; then
  echo "check_readme_snippets: found $count C++ blocks in the sections of $readme" >&2
  exit 1
fi
