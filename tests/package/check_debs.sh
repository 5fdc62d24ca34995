#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages of the build tree, checks them with lintian when it is installed
# (errors fail), unpacks all of them into a scratch root and checks that root as a host sees
# it (check_prefix.sh), the packaged tool included.
# Usage: check_debs.sh BUILD_DIR PLUGIN
set -euo pipefail
build_dir=$(cd "$1" && pwd)
plugin=$2
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The API reference goes into libquillantra-dev when Doxygen is there to build it.
if command -v doxygen >/dev/null; then
  cmake --build "$build_dir" --target docs >/dev/null
fi
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/debs" >/dev/null)
debs=("$work"/debs/*.deb)
for name in libquillantra0 libquillantra-dev quillantra-tools; do
  ls "$work/debs/${name}_"*.deb >/dev/null 2>&1 || { echo "check_debs: no $name package" >&2; exit 1; }
done

# What dpkg-shlibdeps found: the runtime package depends on the engine's library package.
depends=$(dpkg-deb -f "$work"/debs/libquillantra0_*.deb Depends)
grep -q 'libjavascriptcoregtk' <<<"$depends" ||
  { echo "check_debs: libquillantra0 depends on: $depends" >&2; exit 1; }

if command -v lintian >/dev/null; then
  # Errors fail; warnings are printed for the reader, except those about manual pages (one
  # missing, not compressed as Debian wants, or one that man cannot read), which fail too.
  status=0
  lintian --fail-on error --suppress-tags-from-file "$source_dir/lintian-suppressions" \
    "${debs[@]}" >"$work/lintian" 2>&1 || status=$?
  cat "$work/lintian"
  [ "$status" -eq 0 ] || exit "$status"
  if grep -E 'manual-page|manpage|whatis|groff-message' "$work/lintian" >&2; then
    echo "check_debs: lintian finds fault with the manual pages" >&2
    exit 1
  fi
fi

mkdir "$work/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done

# Every file the install rules write is in one of the packages (an install rule without a
# component would silently be left out of them).
DESTDIR="$work/installed" cmake --install "$build_dir" --prefix /usr >/dev/null
missing=$(comm -23 <(cd "$work/installed" && find . ! -type d | sort) \
                   <(cd "$work/root" && find . ! -type d | sort))
if [ -n "$missing" ]; then
  echo "check_debs: installed but in no package:" >&2
  echo "$missing" >&2
  exit 1
fi
# Every program has its manual page.
for program in "$work"/root/usr/bin/*; do
  page="$work/root/usr/share/man/man1/$(basename "$program").1.gz"
  [ -f "$page" ] || { echo "check_debs: no manual page for usr/bin/$(basename "$program")" >&2; exit 1; }
done
# The headers are those that InstalledPackage.BuildsAConsumer checks.
"$source_dir/check_prefix.sh" --no-headers "$work/root/usr" "$plugin"
"$work/root/usr/bin/quillantra" check "$plugin" >/dev/null
