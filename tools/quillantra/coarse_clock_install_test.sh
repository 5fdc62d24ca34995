#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a package onto a file system that keeps modification times to the whole second only
# (ext2 with 128-byte inodes, mounted from an image in a mount namespace of its own): the
# install goes ahead, says that the fingerprint differs from the author's while the content is
# verified, and the installed files have the package's content digest. For comparison the same
# package installed into /tmp keeps the fingerprint. Skipped (77) where no file system can be
# mounted (not root, no loop device, no mkfs.ext2).
# Usage: coarse_clock_install_test.sh QUILLANTRA PLUGIN_FOLDER
set -euo pipefail
tool=$1
plugin=$2
command -v mkfs.ext2 >/dev/null && command -v unshare >/dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Times with nanoseconds, which a whole-second clock cannot keep.
cp -r "$plugin" "$work/plugin"
for file in "$work/plugin"/*; do touch -d "2024-05-06 07:08:09.123456789" "$file"; done
"$tool" pack "$work/plugin" -o "$work/plugin.qplugin" >/dev/null
digest=$("$tool" checksum --content "$work/plugin")

# On a file system with a fine clock the author's fingerprint is kept.
"$tool" install "$work/plugin.qplugin" --user "$work/fine" >"$work/fine.out"
grep -qx "the fingerprint is the author's" "$work/fine.out"

truncate -s 8M "$work/coarse.img"
mkfs.ext2 -q -F -I 128 "$work/coarse.img" 2>/dev/null
mkdir "$work/coarse"
status=0
unshare -m bash -euo pipefail -c '
  work=$1 tool=$2
  mount -o loop "$work/coarse.img" "$work/coarse" 2>/dev/null || exit 77
  trap "umount \"$work/coarse\"" EXIT
  "$tool" install "$work/plugin.qplugin" --user "$work/coarse/user" >"$work/coarse.out"
  installed=$(sed -n "s/^installed .* in //p" "$work/coarse.out")
  "$tool" checksum --content "$installed" >"$work/coarse.digest"
  stat -c %y "$installed/main.js" >"$work/coarse.time"
' coarse "$work" "$tool" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || exit "$status"

# The clock really was coarse, and the install says so while the content is the package's.
grep -q "^2024-05-06 07:08:09.000000000" "$work/coarse.time" || {
  echo "the test file system kept $(cat "$work/coarse.time")" >&2
  exit 1
}
grep -qx "the fingerprint differs from the author's, as this file system did not keep the modification times; the content is verified" "$work/coarse.out" || {
  cat "$work/coarse.out" >&2
  exit 1
}
[ "$(cat "$work/coarse.digest")" = "$digest" ] || {
  echo "content digest $(cat "$work/coarse.digest"), the package's $digest" >&2
  exit 1
}
