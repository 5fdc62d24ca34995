#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian packages that scripts/package built: lintian (pedantic) finds nothing that
# is not overridden with a reason; each package, unpacked with only the packages of ours it
# depends on, finds every library its programs and libraries need and the runner where a
# program runs one; a consumer of each component builds against the -dev packages and runs;
# no shipped file names the folder the packages were built in.
# Usage: check_debs.sh DEBS_DIR SOURCE_DIR PLUGIN
set -euo pipefail
debs_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
plugin=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

packages=(libquillantra0 libquillantra-host0 libquillantra-qt0 libquillantra-dev
  libquillantra-qt-dev libquillantra-doc quillantra-tools quillantra-notes)
deb_of() { ls "$debs_dir/$1"_*.deb 2>/dev/null | head -n1; }
for p in "${packages[@]}"; do
  [ -n "$(deb_of "$p")" ] || { echo "check_debs: no package $p" >&2; exit 1; }
done

if command -v lintian >/dev/null; then
  changes=$(ls "$debs_dir"/*.changes | head -n1)
  # Informational tags are shown, and so fail the check, only when asked for.
  lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes"
fi

# Our packages that a package depends on, itself included.
closure() {
  local todo=("$1") seen=" " p dep
  while [ ${#todo[@]} -gt 0 ]; do
    p=${todo[0]}
    todo=("${todo[@]:1}")
    [[ "$seen" == *" $p "* ]] && continue
    seen+="$p "
    for dep in $(dpkg-deb -f "$(deb_of "$p")" Depends | tr ',|' '\n\n' | awk '{print $1}'); do
      [[ " ${packages[*]} " == *" $dep "* ]] && todo+=("$dep")
    done
  done
  echo "$seen"
}
unpack() {  # package, root
  mkdir -p "$2"
  for p in $(closure "$1"); do dpkg-deb -x "$(deb_of "$p")" "$2"; done
}

for p in "${packages[@]}"; do
  root="$work/alone-$p"
  unpack "$p" "$root"
  libdirs=$(find "$root" -name 'libquillantra*.so.*' -printf '%h\n' | sort -u | paste -sd:)
  # Every ELF file finds its libraries among these packages and the system's.
  while IFS= read -r -d '' file; do
    file -b "$file" | grep -q '^ELF' || continue
    if LD_LIBRARY_PATH="$libdirs" ldd "$file" 2>/dev/null | grep -q 'not found'; then
      echo "check_debs: $p: ${file#"$root"} needs a library no dependency ships:" >&2
      LD_LIBRARY_PATH="$libdirs" ldd "$file" | grep 'not found' >&2
      exit 1
    fi
    # A program or library that runs the runner needs the package that ships it.
    if grep -q 'quillantra-runner' "$file" && [ -z "$(find "$root" -name quillantra-runner)" ]; then
      echo "check_debs: $p: ${file#"$root"} looks for the runner, which no dependency ships" >&2
      exit 1
    fi
  done < <(find "$root" -type f -print0)
  # Nothing shipped names the build folder.
  if grep -rlF "$source_dir" "$root" >&2; then
    echo "check_debs: $p: these files name the build folder $source_dir" >&2
    exit 1
  fi
done

# The tools work with only their dependencies: a plugin checked, and run in the sandbox.
tools="$work/alone-quillantra-tools"
tool_libs=$(find "$tools" -name 'libquillantra*.so.*' -printf '%h\n' | sort -u | paste -sd:)
LD_LIBRARY_PATH="$tool_libs" "$tools/usr/bin/quillantra" check "$plugin" >/dev/null
LD_LIBRARY_PATH="$tool_libs" "$tools/usr/bin/quillantra" run "$plugin" --selection "a b" \
  --isolated >/dev/null

# Consumers of the core and the host kit against libquillantra-dev alone, then of all three
# components against libquillantra-qt-dev.
"$here/check_prefix.sh" "$work/alone-libquillantra-dev/usr" "$plugin"
"$here/check_prefix.sh" --no-headers "$work/alone-libquillantra-qt-dev/usr" "$plugin"
echo "check_debs: ${#packages[@]} packages checked"
