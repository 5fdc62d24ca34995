# Cases of cli_test.sh; each line runs the tool once.

# --- usage
expect "no command is wrong usage" 2 "" "" -- "$tool"
expect "unknown command is wrong usage" 2 "" "" -- "$tool" frobnicate
expect "check without a folder is wrong usage" 2 "" "" -- "$tool" check

# --- checksum
expect "checksum of an example folder" 0 '^[0-9a-f]{64}$' "" -- "$tool" checksum "$examples/word-count"
expect "checksum of one file" 0 '^[0-9a-f]{64}$' "" -- "$tool" checksum "$examples/word-count/main.js"
expect "checksum of a missing path" 1 "" '^error: ' -- "$tool" checksum "$work/missing"

# --- check
expect "check an example" 0 'Word Count' "" -- "$tool" check "$examples/word-count"
expect "check --json names every field" 0 '"checksum": ?"[0-9a-f]{64}"' "" -- "$tool" check "$examples/todo-collector" --json
expect "check --json shows a change file" 0 '"change": ?"Todo"' "" -- "$tool" check "$examples/todo-collector" --json

plugin bad-completion "$(manifest '{"onCompletion":"shwoFile"}')"
expect "a bad completion names file and path" 1 "" \
  '^error: manifest.json: output.onCompletion: "shwoFile" is not one of "notify", "showFile", "showFileInNewTab", "showFileInNewWindow"$' \
  -- "$tool" check "$work/bad-completion"
if [ "$(wc -l <"$work/err")" -eq 1 ]; then pass; else fail "a broken manifest gives exactly one error line"; fi

plugin bad-date "$(manifest '{}' '04.03.2021')"
expect "a bad date" 1 "" '^error: manifest.json: releaseDate: Cannot decode ISO date string: 04.03.2021$' \
  -- "$tool" check "$work/bad-date"

plugin no-script "$(manifest '{}')"
rm "$work/no-script/main.js"
expect "a missing main.js" 1 "" '^error: .*main\.js' -- "$tool" check "$work/no-script"

plugin not-json 'not json'
expect "a manifest that is not JSON" 1 "" '^error: manifest.json: ' -- "$tool" check "$work/not-json"

plugin with-link "$(manifest '{}')"
ln -s /etc/hostname "$work/with-link/link"
expect "a symbolic link in the folder" 1 "" '^error: .*link' -- "$tool" check "$work/with-link"
