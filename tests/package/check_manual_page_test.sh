#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_manual_page.sh against small programs and pages: each case gives the program, the
# page's items and sections, and what the check must say.
# Usage: check_manual_page_test.sh
set -uo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_manual_page.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A program with commands, whose help has the first style, one with the second style and no
# commands, and one whose help lists nothing.
cat >"$work/commands" <<'EOF'
#!/usr/bin/env bash
case "$*" in
  --help) printf 'Tool\nUsage: commands [OPTIONS] SUBCOMMAND\n\nOptions:\n  -h,--help      Print\n\nSubcommands:\n  run            Run it\n  list           List them\n\n' ;;
  "run --help") printf 'Usage: commands run [OPTIONS] FOLDER\n\nPositionals:\n  FOLDER TEXT REQUIRED  The folder\n\nOptions:\n  -h,--help      Print\n  --limit SECONDS=10  Stop after\n  --json         As JSON\n' ;;
  "list --help") printf 'Usage: commands list [OPTIONS]\n\nOptions:\n  -h,--help      Print\n  --user TEXT ...  Folder\n' ;;
  *) exit 2 ;;
esac
EOF
cat >"$work/single" <<'EOF'
#!/usr/bin/env bash
printf 'Usage: single [options]\nAn app.\n\nOptions:\n  --notes <DIR>          The notes folder, a long\n                         description - wrapped.\n  -h, --help             Displays help.\n  --help-all             Displays more.\n'
EOF
printf '#!/bin/sh\necho "Usage: quiet"\n' >"$work/quiet"
chmod +x "$work/commands" "$work/single" "$work/quiet"

# page FILE SECTIONS ITEMS...: a page with the .SS headings in SECTIONS (comma-separated) and
# one .TP item per ITEM, each a roff tag line.
page() {
  local file=$1 sections=$2
  shift 2
  {
    printf '.TH TEST 1 2026-01-01 "Test 1" "User Commands"\n.SH NAME\ntest \\- a test\n'
    printf '.SH DESCRIPTION\nThe \\fB\\-\\-limit\\fR option is mentioned in passing here.\n'
    local section
    IFS=, read -ra headings <<<"$sections"
    for section in "${headings[@]}"; do printf '.SS %s\nText.\n' "$section"; done
    local item
    for item in "$@"; do printf '.TP\n%s\nWhat it does.\n' "$item"; done
  } >"$work/$file"
}

# expect NAME CODE MESSAGE ARGS...: the check's exit code and a line of its standard error.
expect() {
  local name=$1 code=$2 message=$3
  shift 3
  "$check" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$code" ] || fail "$name: exited $got, not $code: $(cat "$work/err")"
  if [ -n "$message" ]; then
    grep -qF -- "$message" "$work/err" || fail "$name: no '$message' in: $(cat "$work/err")"
  fi
}

commands_items=('.BR \-h ", " \-\-help' '.BI \-\-limit " SECONDS"' '.B \-\-json' '.BI \-\-user " DIR"')
page complete.1 "run,list" "${commands_items[@]}"
page prose-only.1 "run,list" '.BR \-h ", " \-\-help' '.B \-\-json' '.BI \-\-user " DIR"'
page no-section.1 "run" "${commands_items[@]}"
page stale.1 "run,list" "${commands_items[@]}" '.B \-\-old'
page second-tag.1 "run,list" '.BR \-h ", " \-\-help' '.BI \-\-limit " SECONDS"' '.B \-\-json' \
  $'.B \\-\\-json\n.TQ\n.BI \\-\\-user " DIR"'
page single.1 "" '.BI \-\-notes " DIR"' '.BR \-h ", " \-\-help' '.B \-\-help\-all'
page single-no-short.1 "" '.BI \-\-notes " DIR"' '.B \-\-help' '.B \-\-help\-all'

expect "a page with every option and command" 0 "" options "$work/commands" "$work/complete.1"
expect "an option only mentioned in prose" 1 "--limit is listed by the program" \
  options "$work/commands" "$work/prose-only.1"
expect "a command without its section" 1 "the command list heads no section" \
  options "$work/commands" "$work/no-section.1"
expect "an item of an option that is gone" 1 "--old is an item of the page" \
  options "$work/commands" "$work/stale.1"
expect "a tag after .TQ" 0 "" options "$work/commands" "$work/second-tag.1"
expect "the second help style" 0 "" options "$work/single" "$work/single.1"
expect "a short option missing" 1 "-h is listed by the program" \
  options "$work/single" "$work/single-no-short.1"
expect "a help that lists no options" 1 "lists no options" options "$work/quiet" "$work/complete.1"
expect "a program whose help fails" 1 "--help failed" options "$work/no-such-program" "$work/complete.1"

if command -v groff >/dev/null; then
  expect "a page groff reads cleanly" 0 "" format "$work/complete.1"
  printf '.TH TEST 1\n.SH NAME\ntest \\- a test\n.XY unknown macro\n\\f(ZZtext\n' >"$work/warns.1"
  expect "a page groff warns about" 1 "groff warns" format "$work/warns.1"
fi

[ "$failures" -eq 0 ] && echo "check_manual_page: all cases passed"
exit $((failures > 0))
