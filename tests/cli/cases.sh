# SPDX-License-Identifier: MIT
# Cases of cli_test.sh; each line runs the tool once.

# --- usage
expect "no command is wrong usage" 2 "" "" -- "$tool"
expect "unknown command is wrong usage and named" 2 "" '^"frobnicate" is not a command; the commands are checksum check run .* new types test$' -- "$tool" frobnicate x
expect "check without a folder is wrong usage" 2 "" "" -- "$tool" check

# --- checksum
expect "checksum of an example folder" 0 '^[0-9a-f]{64}$' "" -- "$tool" checksum "$examples/builtin/word-count"
expect "checksum of one file" 0 '^[0-9a-f]{64}$' "" -- "$tool" checksum "$examples/builtin/word-count/main.js"
expect "checksum of a missing path" 1 "" '^error: ' -- "$tool" checksum "$work/missing"

# --- check
expect "check an example" 0 'Word Count' "" -- "$tool" check "$examples/builtin/word-count"
expect "check --json names every field" 0 '"checksum": ?"[0-9a-f]{64}"' "" -- "$tool" check "$examples/user/todo-collector" --json
expect "check --json shows a change file" 0 '"change": ?"Todo"' "" -- "$tool" check "$examples/user/todo-collector" --json

plugin bad-completion "$(manifest '{"onCompletion":"shwoFile"}')"
expect "a bad completion names file and path" 1 "" \
  '^error: manifest.json: output.onCompletion: "shwoFile" is not one of "notify", "showFile", "showFileInNewTab", "showFileInNewWindow"$' \
  -- "$tool" check "$work/bad-completion"
if [ "$(wc -l <"$work/err")" -eq 1 ]; then pass; else fail "a broken manifest gives exactly one error line"; fi

plugin bad-date "$(manifest '{}' '04.03.2021')"
expect "a bad date" 1 "" '^error: manifest.json: releaseDate: Cannot decode ISO date string: 04.03.2021 \(dates are written yyyy-MM-dd, e.g. 2024-01-05\)$' \
  -- "$tool" check "$work/bad-date"

plugin no-script "$(manifest '{}')"
rm "$work/no-script/main.js"
expect "a missing main.js" 1 "" '^error: .*main\.js' -- "$tool" check "$work/no-script"

plugin not-json 'not json'
expect "a manifest that is not JSON" 1 "" '^error: manifest.json: ' -- "$tool" check "$work/not-json"

plugin with-link "$(manifest '{}')"
ln -s /etc/hostname "$work/with-link/link"
expect "a symbolic link in the folder" 1 "" '^error: .*link' -- "$tool" check "$work/with-link"

# Each broken manifest gives exactly one error line that names manifest.json and the path.
broken_manifest() {  # broken_manifest NAME MANIFEST_TEXT STDERR_PATTERN
  plugin "$1" "$2"
  expect "broken manifest: $1" 1 "" "$3" -- "$tool" check "$work/$1"
  if [ "$(wc -l <"$work/err")" -eq 1 ]; then pass; else fail "$1: more than one error line"; fi
}
broken_manifest missing-title '{"name":"t"}' '^error: manifest.json: title: '
broken_manifest null-authors "$(manifest '{}' | sed 's/"authors":\[{"name":"A"}\]/"authors":null/')" '^error: manifest.json: authors: '
broken_manifest author-number "$(manifest '{}' | sed 's/"authors":\[{"name":"A"}\]/"authors":[{"name":"A"},7]/')" '^error: manifest.json: authors\[1\]: '
broken_manifest string-new-file "$(manifest '{"newFile":"yes"}')" '^error: manifest.json: output.newFile: '
broken_manifest empty-change-file "$(manifest '{"changeFile":""}')" '^error: manifest.json: output.changeFile: '
broken_manifest capital-selection "$(manifest '{}' | sed 's/"text":\["selected"\]/"text":["Selected"]/')" '^error: manifest.json: input.text\[0\]: '
broken_manifest letters-version "$(manifest '{}' | sed 's/"version":"1.0.0"/"version":"abc"/')" '^error: manifest.json: version: '
broken_manifest array-manifest '[]' '^error: manifest.json: '
broken_manifest trailing-garbage '{} x' '^error: manifest.json: '
broken_manifest deep-nesting "$(printf '%0.s[' $(seq 1 100000))" '^error: manifest.json: '

plugin huge-ignored-number "$(manifest '{}' | sed 's/}$/,"x":1e400}/')"
expect "a huge number in an ignored key does not stop the manifest" 0 '^T 1\.0\.0' "" -- \
  "$tool" check "$work/huge-ignored-number"
plugin control-title "$(manifest '{}' | sed 's/"title":"T"/"title":"T\\nforged: x\\u009b"/')"
expect "manifest texts stay on their line in check" 0 '^T\\nforged: x\\u009B 1\.0\.0' "" -- \
  "$tool" check "$work/control-title"
if ! grep -q '^forged' "$work/out"; then pass; else fail "a title forged a line of check"; fi

plugin nul-in-manifest "$(manifest '{}')"
printf '\0' >>"$work/nul-in-manifest/manifest.json"
expect "a NUL byte after the manifest" 1 "" '^error: manifest.json: ' -- "$tool" check "$work/nul-in-manifest"

plugin latin1-script "$(manifest '{}')"
printf 'output.insert.text = "caf\xe9";' >"$work/latin1-script/main.js"
expect "a main.js that is not UTF-8" 1 "" '^error: main.js: ' -- "$tool" check "$work/latin1-script"

plugin with-fifo "$(manifest '{}')"
mkfifo "$work/with-fifo/pipe"
expect "a FIFO in the folder is refused, not waited on" 1 "" '^error: .*pipe' -- timeout 10 "$tool" check "$work/with-fifo"

plugin with-subfolder "$(manifest '{}')"
mkdir "$work/with-subfolder/sub"
expect "a sub-folder in the folder" 1 "" '^error: .*sub' -- "$tool" check "$work/with-subfolder"

# --- run
notes="$source_dir/examples/notes"
expect "run prints a change-file effect as JSON" 0 '"filename": ?"Todo"' "" -- \
  "$tool" run "$examples/user/todo-collector" --notes "$notes" --json
expect "run passes the selection to the script" 0 'The Art of Writing Plugins' "" -- \
  "$tool" run "$examples/builtin/title-case" --selection "the art of writing plugins"
expect "a script that throws exits 1 with its message" 1 "" '^error: main.js:5:18: Error: Select at least one note to merge\.$' -- \
  "$tool" run "$examples/user/merge-selected" --notes "$notes"
plugin runaway "$(manifest '{"insertText":true}')" 'while (true) {}'
expect "a runaway script is stopped by the time limit" 1 "" '^error: .*time limit of 0\.2 seconds' -- \
  timeout 20 "$tool" run "$work/runaway" --timeout 0.2
# Endless work that the engine enters afresh for every promise job: the limit counts the
# whole run, whatever shape the work takes. (Under the sanitizers a job costs many times
# more; the outer timeout only catches a hang.)
endless_forms=(
  "promise chain|function f() { Promise.resolve().then(f); } f();"
  "await loop|(async () => { for (;;) await null; })();"
  "thenable chain|const t = {then(resolve) { resolve(t); }}; Promise.resolve(t);"
  "async generator loop|(async () => { for await (const x of (async function* () { for (;;) yield 1; })()); })();"
  "long loop in each job|(async () => { for (;;) { for (let i = 0; i < 2e5; i++); await null; } })();"
)
for form in "${endless_forms[@]}"; do
  plugin endless "$(manifest '{"insertText":true}')" "${form#*|}"
  expect "${form%%|*}: stopped by the time limit" 1 "" '^error: the plugin exceeded its time limit of 0\.2 seconds$' -- \
    timeout 60 "$tool" run "$work/endless" --timeout 0.2
done
plugin endless "$(manifest '{"insertText":true}')" "${endless_forms[0]#*|}"
expect "an endless promise chain, --json: the same error as JSON" 1 '"message": ?"the plugin exceeded its time limit of 0\.2 seconds"' "" -- \
  timeout 60 "$tool" run "$work/endless" --timeout 0.2 --json
expect "an isolated run prints the same effects" 0 '"filename": ?"Todo"' "" -- \
  "$tool" run "$examples/user/todo-collector" --notes "$notes" --json --isolated
expect "an isolated runaway script is stopped by the wall-clock limit" 1 "" '^error: the plugin exceeded its wall-clock limit of 0\.5 seconds$' -- \
  timeout 20 "$tool" run "$work/runaway" --isolated --timeout 0 --wall-limit 0.5
plugin bomb "$(manifest '{"insertText":true}')" 'let a = []; for (;;) a.push(new Array(1e6).fill(1.5));'
expect "an isolated memory bomb is stopped by the memory limit" 1 "" '^error: the plugin exceeded its memory limit of 200 MB$' -- \
  timeout 20 "$tool" run "$work/bomb" --isolated --memory-limit 200
# Only a finite number of seconds, 0 or more, is a time limit; nan would otherwise mean none.
for value in nan inf -inf -1 1e400 ten; do
  expect "--timeout $value is wrong usage" 2 "" '^--timeout: must be a finite number of seconds' -- \
    timeout 20 "$tool" run "$work/runaway" --timeout "$value"
done
# A memory limit is a whole number of megabytes up to 1 TiB; a sign or more would wrap or
# overflow into another limit.
for value in -1 17592186044416 1048577 1.5 ten; do
  expect "--memory-limit $value is wrong usage" 2 "" '^--memory-limit: must be a whole number of megabytes' -- \
    timeout 20 "$tool" run "$work/runaway" --isolated --memory-limit "$value"
done
expect "--wall-limit -1 is wrong usage" 2 "" '^--wall-limit: must be a finite number of seconds' -- \
  timeout 20 "$tool" run "$work/runaway" --isolated --wall-limit -1
plugin huge-error "$(manifest '{"insertText":true}')" "throw 'x'.repeat(1e6) + 'end';"
for isolated in "" --isolated; do
  expect "a long error is cut at 64 KiB $isolated" 1 "" '^error: x+… \(cut at 64 KiB\)$' -- \
    "$tool" run "$work/huge-error" $isolated
  # "error: ", 64 KiB of the message, the three bytes of "…" and " (cut at 64 KiB)", the line feed
  if [ "$(grep '^error: ' "$work/err" | wc -c)" -eq $((7 + 65536 + 19 + 1)) ]; then pass; else fail "the cut error is 64 KiB of the message $isolated"; fi
done
plugin huge-insert "$(manifest '{"insertText":true}')" "output.insert.text = 'x'.repeat(64 * 1024 * 1024 + 1);"
expect "an insertion past 64 MiB fails the run" 1 "" "^error: the plugin's output exceeds the bound of 64 MiB$" -- \
  "$tool" run "$work/huge-insert"
# Room enough that the output bound, not the memory limit, ends the run in a sanitizer build too,
# whose runner needs several times the memory for the same strings.
expect "and in an isolated run" 1 "" "^error: the plugin's output exceeds the bound of 64 MiB$" -- \
  "$tool" run "$work/huge-insert" --isolated --memory-limit 4096
expect "a usage error quotes what was typed on one line" 2 "" '^The following argument was not expected: a\\nforged$' -- \
  "$tool" run "$examples/builtin/title-case" "a
forged"
expect "--timeout 0 sets no limit" 0 'The Art' "" -- \
  "$tool" run "$examples/builtin/title-case" --selection "the art" --timeout 0
expect "--notes-limit 0 is wrong usage" 2 "" '--notes-limit' -- \
  "$tool" run "$examples/builtin/notes-index" --notes "$notes" --notes-limit 0
plugin undeclared "$(manifest '{}')" 'output.insert.text = "x";'
expect "writing an undeclared output fails the run" 1 "" '^error: TypeError' -- "$tool" run "$work/undeclared"

# --- catalogue
mkdir -p "$work/catalogue/builtin" "$work/catalogue/user"
cp -r "$examples/builtin/word-count" "$work/catalogue/builtin/"
cp -r "$examples/user/todo-collector" "$work/catalogue/user/"
state="$work/catalogue/state.json"
folders=(--builtin "$work/catalogue/builtin" --user "$work/catalogue/user" --state "$state")
expect "enable writes the record file" 0 "" "" -- "$tool" enable org.quillantra.examples.todo-collector "${folders[@]}"
expect "the record holds the id and checksum" 0 '"id": ?"org.quillantra.examples.todo-collector"' "" -- cat "$state"
expect "an enabled plugin is listed as enabled" 0 '^Enabled Plugins' "" -- "$tool" plugins "${folders[@]}"
touch -d '2001-01-01' "$work/catalogue/user/todo-collector/main.js"
expect "a changed plugin needs re-enabling" 0 '"needsReenabling"' "" -- "$tool" plugins "${folders[@]}" --json
printf 'not json' >"$state"
expect "a broken record file is refused" 1 "" '^error: ' -- "$tool" enable org.quillantra.examples.word-count "${folders[@]}"
expect "and left untouched" 0 '^not json$' "" -- cat "$state"

# --- for plugin authors: places, the syntax check, warnings, console
plugin syntax-error "$(manifest '{"insertText":true}')" $'let a = 1;\nlet x = ;\n'
expect "check finds a syntax error with its place" 1 "" "^error: main.js:2: SyntaxError: Unexpected token ';'$" -- \
  "$tool" check "$work/syntax-error"
plugin deep-error "$(manifest '{"insertText":true}')" $'function a() { b(); }\nfunction b() {\n  nope();\n}\na();'
expect "a run's error names its place, the stack below it" 1 "" '^    b@main.js:3:7$' -- "$tool" run "$work/deep-error"
if grep -q '^error: main.js:3:7: ReferenceError: Can.t find variable: nope$' "$work/err"; then pass; else fail "the error line leads with main.js:3:7"; fi
expect "--json gives the error's fields" 1 '"line": 3' "" -- "$tool" run "$work/deep-error" --json
plugin typo "$(manifest '{"insertTex":true}')" "console.log('hello', {a: 1}); console.error('oops');"
expect "a manifest typo is a warning, not an error" 0 'T 1.0.0' \
  '^warning: manifest.json: output.insertTex is not a known key; did you mean insertText\?$' -- "$tool" check "$work/typo"
plugin lost-write "$(manifest '{"insertText":true}')" "output.insert.txt = 'x';"
for isolated in "" --isolated; do
  expect "run shows the console on standard error $isolated" 0 'no effects' '^console.log: hello \{"a":1\}$' -- \
    "$tool" run "$work/typo" $isolated
  if grep -q '^console.error: oops$' "$work/err" && grep -q '^warning: manifest.json: output.insertTex' "$work/err"; then pass; else fail "run shows every console level and the manifest's warnings $isolated"; fi
  expect "a write without effect is warned of $isolated" 0 'no effects' '^warning: output.insert.txt = … has no effect; only output.insert.text is read$' -- \
    "$tool" run "$work/lost-write" $isolated
done
expect "new makes a plugin from its options" 0 'wrote .*/scaffold.d.ts' "" -- \
  "$tool" new "$work/scaffold" --name org.example.scaffold --title "Scaffold" \
  --reads notes:selected,text:all --may insert-text --may change-file:Todo --completion notify
expect "the new plugin checks" 0 'reads: selected notes, text of the current note' "" -- "$tool" check "$work/scaffold"
expect "types writes the declarations beside the folder" 0 'wrote .*/typo.d.ts' "" -- "$tool" types "$work/typo"
expect "new names an unknown read" 1 "" '^error: --reads: "notes:some" is not one of' -- \
  "$tool" new "$work/scaffold2" --name x --title X --reads notes:some
for cases in "$examples"/*/*.cases.json; do
  expect "the example's kept cases pass: ${cases##*/}" 0 ' passed, 0 failed$' "" -- \
    "$tool" test "${cases%.cases.json}" "$cases"
done
# The editors' schema accepts every example manifest and refuses a misspelt key.
if python3 -c 'import jsonschema' 2>/dev/null; then
  schema_check='import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
for path in sys.argv[2:]:
    jsonschema.validate(json.load(open(path)), schema)'
  if python3 -c "$schema_check" "$source_dir/tools/quillantra/manifest.schema.json" "$examples"/*/*/manifest.json; then
    pass; else fail "the schema accepts the example manifests"; fi
  if python3 -c "$schema_check" "$source_dir/tools/quillantra/manifest.schema.json" "$work/typo/manifest.json" 2>/dev/null; then
    fail "the schema refuses output.insertTex"; else pass; fi
fi
# --watch runs again after a change of the plugin, printing below the last run.
plugin watched "$(manifest '{"insertText":true}')" "output.insert.text = 'first';"
"$tool" run "$work/watched" --watch >"$work/watch.out" 2>"$work/watch.err" &
watch_pid=$!
wait_for() {  # wait_for PATTERN FILE: up to a minute, for a loaded machine
  for _ in $(seq 600); do grep -q -- "$1" "$2" && return 0; sleep 0.1; done
  return 1
}
if wait_for '^-- watching' "$work/watch.err"; then
  printf '%s' "output.insert.text = 'second';" >"$work/watched/main.js"
  if wait_for '^second$' "$work/watch.out" && grep -q '^first$' "$work/watch.out"; then pass
  else fail "--watch runs again after a change: $(head -c 300 "$work/watch.out")"; fi
else
  fail "--watch runs at once: $(head -c 300 "$work/watch.err")"
fi
kill "$watch_pid" 2>/dev/null; wait "$watch_pid" 2>/dev/null
# --- sharing
share="$work/share"
mkdir -p "$share/keys" "$share/trusted" "$share/user"
cp -r "$examples/user/todo-collector" "$share/plugin"
expect "keygen writes a key pair" 0 'key fingerprint [0-9a-f]{16}$' "" -- "$tool" keygen alice --out "$share/keys"
expect "the private key is for its owner only" 0 '^600$' "" -- stat -c %a "$share/keys/alice.key"
expect "keygen never replaces a key" 1 "" '^error: .*alice.key: exists already' -- "$tool" keygen alice --out "$share/keys"
cp "$share/keys/alice.pub" "$share/trusted/"
expect "pack signs a package" 0 '^content digest [0-9a-f]{64}$' "" -- \
  "$tool" pack "$share/plugin" -o "$share/todo.qplugin" --sign "$share/keys/alice.key"
expect "verify names a trusted signer" 0 '^signed by alice$' "" -- "$tool" verify "$share/todo.qplugin" --trusted "$share/trusted"
expect "verify names an unknown key" 0 '^signed by an unknown key [0-9a-f]{16}$' "" -- "$tool" verify "$share/todo.qplugin"
digest=$("$tool" checksum --content "$share/plugin")
cp -r "$share/plugin" "$share/copy"  # without -p: other times, same content
expect "a copy has the content digest of its original" 0 "^$digest\$" "" -- "$tool" checksum --content "$share/copy"
expect "verify prints the content digest" 0 "^content digest $digest\$" "" -- "$tool" verify "$share/todo.qplugin"
sed 's/todo/TODO/' "$share/todo.qplugin" >"$share/flipped.qplugin"
expect "a changed byte fails verify" 1 "" '^error: .*content digest' -- "$tool" verify "$share/flipped.qplugin"
expect "install puts the plugin in place" 0 '^the fingerprint is the author.s$' "" -- \
  "$tool" install "$share/todo.qplugin" --user "$share/user" --trusted "$share/trusted"
expect "the installed plugin has the author's fingerprint" 0 "^$("$tool" checksum "$share/plugin")\$" "" -- \
  "$tool" checksum "$share/user/org.quillantra.examples.todo-collector"
expect "installing it again needs --replace" 1 "" '^error: .*--replace' -- "$tool" install "$share/todo.qplugin" --user "$share/user"
expect "--replace replaces it" 0 'the plugin it replaced is in .*\.trash' "" -- \
  "$tool" install "$share/todo.qplugin" --user "$share/user" --replace
sharing=(--user "$share/user" --state "$share/state.json")
expect "enable prints what the plugin may read" 0 '^    All Notes$' "" -- "$tool" enable org.quillantra.examples.todo-collector "${sharing[@]}"
printf '\n' >>"$share/user/org.quillantra.examples.todo-collector/main.js"
expect "the listing says which file changed" 0 '^    main.js: content changed$' "" -- "$tool" plugins "${sharing[@]}"
expect "check notes a plugin for a later app" 0 '^  note: Written for app version 1\.6\.0; this is 0\.4\.0$' "" -- \
  "$tool" check "$share/plugin" --app-version 0.4.0

# --- the engine library is opened only by commands that parse or run a script
# opens_engine YES|NO NAME -- COMMAND...: whether the process opened the engine's library.
opens_engine() {
  local wanted=$1 name=$2 opened=NO
  shift 3
  LD_DEBUG=files "$@" >/dev/null 2>"$work/loader"
  if grep -q 'calling init: .*/libjavascriptcoregtk' "$work/loader"; then opened=YES; fi
  if [ "$opened" = "$wanted" ]; then pass; else fail "$name: engine opened: $opened, expected $wanted"; fi
}
# A sanitizer build links the engine, so every command has it from the start.
linked=NO
LD_DEBUG=files "$tool" --help >/dev/null 2>"$work/loader"
if grep -q 'calling init: .*/libjavascriptcoregtk' "$work/loader"; then linked=YES; fi
opens_engine "$linked" "checksum" -- "$tool" checksum "$share/plugin"
opens_engine "$linked" "plugins" -- "$tool" plugins "${sharing[@]}"
opens_engine "$linked" "enable" -- "$tool" enable org.quillantra.examples.todo-collector "${sharing[@]}"
opens_engine "$linked" "disable" -- "$tool" disable org.quillantra.examples.todo-collector "${sharing[@]}"
opens_engine YES "check parses the script" -- "$tool" check "$share/plugin"
opens_engine YES "run" -- "$tool" run "$examples/builtin/title-case" --selection "a b"
