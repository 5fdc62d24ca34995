#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the tree states its licence on one of its first three lines (after a #!
# line or an XML declaration, which must come first). Source files are what people edit as
# code: C++, JavaScript, CMake, shell, Perl, Python, Qt forms and translations, manual pages
# and the linker's export map; data (JSON, Markdown, pictures, fuzz seeds) is not.
#
#   check_spdx.sh SOURCE_DIR
set -euo pipefail
cd "$1"
tag='SPDX-License-Identifier: MIT'

# The tracked files when the tree is a git checkout, otherwise every file outside build output.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z
  else
    find . -path ./build -prune -o -path ./obj-\* -prune -o -path ./debian/.debhelper -prune \
      -o -type f -printf '%P\0'
  fi
}

is_source() {
  local path=$1
  case "$path" in
    fuzz/corpus/*) return 1 ;;
    *.cpp | *.h | *.js | *.cmake | *.cmake.in | *.pc.in | */CMakeLists.txt | CMakeLists.txt | \
      *.sh | *.pl | *.py | *.ui | *.ts | *.[0-9].in | *.map | docs/Doxyfile.in) return 0 ;;
  esac
  # Scripts without an extension are known by their #! line.
  [[ -f "$path" && "$(head -c 2 "$path")" == '#!' ]]
}

missing=0
while IFS= read -r -d '' path; do
  [[ -f "$path" ]] || continue
  is_source "$path" || continue
  if ! head -n 3 "$path" | grep -qF "$tag"; then
    echo "no licence line ($tag) at the top of $path" >&2
    missing=$((missing + 1))
  fi
done < <(list_files)

if ((missing > 0)); then
  echo "$missing source files lack their licence line" >&2
  exit 1
fi
