#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end checks of the quillantra tool: exit codes, the one-line errors and the stable
# output forms. Usage: cli_test.sh TOOL SOURCE_DIR
set -uo pipefail
tool=$1
source_dir=$2
examples="$source_dir/examples/plugins"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); printf 'FAILED: %s\n' "$*"; }

# expect NAME EXIT_CODE STDOUT_PATTERN STDERR_PATTERN -- COMMAND...
expect() {
  local name=$1 code=$2 out_pattern=$3 err_pattern=$4
  shift 5
  "$@" >"$work/out" 2>"$work/err"
  local actual=$?
  if [ "$actual" -ne "$code" ]; then
    fail "$name: exit $actual, expected $code; stderr: $(head -c 300 "$work/err")"
  elif [ -n "$out_pattern" ] && ! grep -Eq -- "$out_pattern" "$work/out"; then
    fail "$name: stdout does not match $out_pattern: $(head -c 300 "$work/out")"
  elif [ -n "$err_pattern" ] && ! grep -Eq -- "$err_pattern" "$work/err"; then
    fail "$name: stderr does not match $err_pattern: $(head -c 300 "$work/err")"
  else
    pass
  fi
}

# plugin NAME MANIFEST [SCRIPT]: makes a plugin folder in the work folder.
plugin() {
  mkdir -p "$work/$1"
  printf '%s' "$2" >"$work/$1/manifest.json"
  printf '%s' "${3-output.insert.text = 'hi';}" >"$work/$1/main.js"
}

manifest() {  # manifest OUTPUT_JSON [RELEASE_DATE]
  printf '{"name":"t","title":"T","description":"D","version":"1.0.0","releaseDate":"%s","appVersion":"1.0","authors":[{"name":"A"}],"input":{"notes":[],"text":["selected"]},"output":%s,"dependencies":[]}' "${2-2021-03-04}" "$1"
}

source "$source_dir/tests/cli/cases.sh"

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
