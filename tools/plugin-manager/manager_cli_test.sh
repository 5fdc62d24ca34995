#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillantra-plugin-manager from the command line: a picture of the examples' catalogue, and the
# errors that keep the window from opening, each leaving the record file as it was.
# Usage: manager_cli_test.sh MANAGER SOURCE_DIR SCREEN_CONFIG (a 1 600 × 1 000 offscreen screen)
set -uo pipefail
manager=$1
source_dir=$2
screen_config=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/examples/plugins/builtin" "$source_dir/examples/plugins/user" "$work/"
folders=(--builtin "$work/builtin" --user "$work/user")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect CODE STDERR_PREFIX ARGS...: the exit code and the start of standard error.
expect() {
  local code=$1 prefix=$2; shift 2
  "$manager" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR "$work/err" >"$work/err.clean"
  [ "$got" -eq "$code" ] || fail "$* exited $got, not $code: $(cat "$work/err.clean")"
  if [ -n "$prefix" ]; then
    head -c ${#prefix} "$work/err.clean" | grep -qF -- "$prefix" ||
      fail "$*: standard error does not start with '$prefix': $(cat "$work/err.clean")"
  fi
}

expect 0 "" "${folders[@]}" --state "$work/state.json" \
  --select org.quillantra.examples.merge-selected --screenshot "$work/shot.png"
[ "$(head -c 4 "$work/shot.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no PNG written"
[ ! -e "$work/state.json" ] || fail "a picture wrote the record file"

printf '[{"id": "x", "checksum": 1}]' >"$work/corrupt.json"
cp "$work/corrupt.json" "$work/corrupt.before"
expect 1 "error: " "${folders[@]}" --state "$work/corrupt.json" --screenshot "$work/no.png"
grep -q "corrupt.json" "$work/err.clean" || fail "the error does not name the record file"
[ "$(grep -c . "$work/err.clean")" -eq 1 ] || fail "more than one error line"
cmp -s "$work/corrupt.json" "$work/corrupt.before" || fail "the corrupt record file changed"
[ ! -e "$work/no.png" ] || fail "a picture was written despite the error"

expect 1 "error: no plugin with the identifier" "${folders[@]}" --select nobody \
  --screenshot "$work/no.png"
expect 2 "" --no-such-option

# Qt's own options are the toolkit's; a picture comes without the platform's chatter.
expect 0 "" "${folders[@]}" -style Fusion -reverse --screenshot "$work/rtl.png"
grep -q propagateSizeHints "$work/err" && fail "the platform's chatter reached standard error"

# The picture is the window as the screen shows it, in the screen's pixels: on a 1 600 × 1 000
# screen the window takes its preferred 900 × 560, and at twice the scale 90% of the 800 × 500
# the screen has, 720 × 450, which is 1 440 × 900 pixels.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for shot in "1 900x560" "2 1440x900"; do
  read -r scale size <<<"$shot"
  QT_QPA_PLATFORM="offscreen:configfile=$screen_config" QT_SCALE_FACTOR=$scale \
    XDG_CONFIG_HOME="$work/config" expect 0 "" "${folders[@]}" --screenshot "$work/scaled.png"
  [ "$(png_size "$work/scaled.png")" = "$size" ] ||
    fail "at scale $scale the picture is $(png_size "$work/scaled.png"), not $size"
done

[ "$failures" -eq 0 ] && echo "plugin manager command line: all cases passed"
exit $((failures > 0))
