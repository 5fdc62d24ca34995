#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillantra-plugin-manager from the command line: a picture of the examples' catalogue, and the
# errors that keep the window from opening, each leaving the record file as it was.
# Usage: manager_cli_test.sh MANAGER SOURCE_DIR
set -uo pipefail
manager=$1
source_dir=$2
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

[ "$failures" -eq 0 ] && echo "plugin manager command line: all cases passed"
exit $((failures > 0))
