#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on a private X server: Xvfb picks a free display itself (-displayfd), so
# that tests started side by side never race for one. Exits 77 (skipped) without Xvfb.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed (Debian package xvfb); the keyboard tests need an X server"
  exit 77
fi
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
# Generous: a loaded machine may take seconds to start the server.
tries=0
while [ ! -s "$scratch/display" ] && kill -0 "$server" 2>/dev/null && [ "$tries" -lt 600 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
display=$(head -n 1 "$scratch/display" 2>/dev/null)
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/log" >&2
  exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch" "$@"
