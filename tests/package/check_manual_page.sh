#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a manual page against its program, or its formatting.
#
#   check_manual_page.sh options PROGRAM PAGE
#     Every option that `PROGRAM --help` lists, and `PROGRAM COMMAND --help` for each command
#     in its "Subcommands:" list, is the tag of an item (the line after .TP or .TQ) of PAGE;
#     every command heads a .SS section; and every option a tag names is one the program
#     lists, so that a page cannot go on describing an option that is gone.
#   check_manual_page.sh format PAGE
#     groff finds nothing to warn about, and the NAME line reads as a whatis entry. Exits 77
#     (skipped) when groff is not installed.
set -uo pipefail

fail() { echo "check_manual_page: $*" >&2; exit 1; }

# The options in the first column of a help text's option lines: "  -h,--help   Print..."
# (one style) and "  -h, --help   Displays..." (another), "  --notes TEXT  The notes...".
help_options() {
  grep -E '^[[:space:]]+-' | sed -E 's/^[[:space:]]+//; s/ {2,}.*//' |
    grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,]//'
}

# The commands of a help text's "Subcommands:" list.
help_commands() {
  awk '/^Subcommands:/ { inside = 1; next } inside && /^[[:space:]]*$/ { exit }
       inside { print $1 }'
}

# A roff line as text: the macro name, quotes, font changes and escapes gone.
roff_text() {
  sed -E 's/^\.[A-Za-z]+[[:space:]]*//; s/\\f(\[[^]]*\]|\(..|.)//g; s/\\-/-/g;
          s/\\&//g; s/\\[(]..//g; s/"//g'
}

# The tag lines of the page's items.
page_tags() {
  awk 'tag { print; tag = 0; next } /^\.(TP|TQ)([[:space:]]|$)/ { tag = 1 }' "$1" | roff_text
}

check_options() {
  local program=$1 page=$2
  [ -r "$page" ] || fail "$page: cannot read the page"
  local help
  help=$("$program" --help 2>/dev/null) || fail "$program --help failed"
  local commands options
  commands=$(help_commands <<<"$help")
  options=$(help_options <<<"$help")
  local command sub
  for command in $commands; do
    sub=$("$program" "$command" --help 2>/dev/null) || fail "$program $command --help failed"
    options+=$'\n'$(help_options <<<"$sub")
  done
  options=$(grep -v '^$' <<<"$options" | sort -u)
  [ -n "$options" ] || fail "$program --help lists no options: is its help in a known form?"

  local tags documented headings problems=()
  tags=$(page_tags "$page")
  documented=$(grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' <<<"$tags" |
               sed -E 's/^[^-]//' | sort -u)
  headings=$(grep -E '^\.SS([[:space:]]|$)' "$page" | roff_text | tr ' ,' '\n\n')
  local option
  for option in $options; do
    grep -qxF -- "$option" <<<"$documented" ||
      problems+=("$option is listed by the program but is no item of the page")
  done
  for command in $commands; do
    grep -qxF -- "$command" <<<"$headings" ||
      problems+=("the command $command heads no section (.SS) of the page")
  done
  for option in $documented; do
    grep -qxF -- "$option" <<<"$options" ||
      problems+=("$option is an item of the page but the program does not list it")
  done
  if [ ${#problems[@]} -gt 0 ]; then
    local problem
    for problem in "${problems[@]}"; do echo "$(basename "$page"): $problem" >&2; done
    exit 1
  fi
}

check_format() {
  local page=$1
  [ -r "$page" ] || fail "$page: cannot read the page"
  command -v groff >/dev/null || { echo "groff is not installed: not checked"; exit 77; }
  local warnings
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): groff warns:"$'\n'"$warnings"
  if command -v lexgrog >/dev/null; then
    lexgrog "$page" >/dev/null || fail "$(basename "$page"): the NAME line is no whatis entry"
  fi
}

case "${1-}" in
  options) [ $# -eq 3 ] || fail "usage: $0 options PROGRAM PAGE"; check_options "$2" "$3" ;;
  format) [ $# -eq 2 ] || fail "usage: $0 format PAGE"; check_format "$2" ;;
  *) fail "usage: $0 options PROGRAM PAGE | format PAGE" ;;
esac
