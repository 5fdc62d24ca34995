// The Node vm peer of script_bench: the same jobs on Node's vm module, printed as one JSON
// line of nanoseconds per run. Usage: node node_vm_peer.js [p1Runs] [p2NoteCounts...]
"use strict";
const vm = require("vm");

function nsPerRun(runs, job) {
  for (let i = 0; i < Math.min(runs, 50); i++) job();  // warm up
  const start = process.hrtime.bigint();
  for (let i = 0; i < runs; i++) job();
  return Number(process.hrtime.bigint() - start) / runs;
}

// P1: a new context with plain input, output and utils, then the one-line script.
const p1Script = new vm.Script("output.insert.text = input.text.selected");
function p1() {
  const sandbox = {
    input: { notes: undefined, text: { all: undefined, selected: "selected words" } },
    output: { newFile: undefined, changeFile: undefined, insert: { text: "" } },
    utils: { extractNoteID: (s) => undefined },
  };
  vm.createContext(sandbox);
  p1Script.runInContext(sandbox);
  if (sandbox.output.insert.text !== "selected words") throw new Error("wrong result");
}

// P2: the notes arrive as UTF-8 bytes (as from the host's files), become note objects in a
// new context, and a script sums their content lengths.
function makeNotes(count, nonAscii) {
  // Exactly 2 KiB of UTF-8: whole units, then ASCII padding (as script_bench makes them).
  const unit = nonAscii ? "Café naïve Straße – ünïcödé " : "The quick brown fox jumps over. ";
  let content = "";
  while (Buffer.byteLength(content + unit) <= 2048) content += unit;
  content += "x".repeat(2048 - Buffer.byteLength(content));
  const notes = [];
  for (let i = 0; i < count; i++) {
    notes.push({
      path: Buffer.from(`/notes/${i}.md`),
      filename: Buffer.from(`${i}.md`),
      content: Buffer.from(content),
    });
  }
  return notes;
}
const p2Script = new vm.Script(
  "let n = 0; for (const note of input.notes.all) n += note.content.length;" +
    "output.insert.text = String(n);"
);
function p2(notes) {
  const all = notes.map((n) => ({
    path: n.path.toString("utf8"),
    filename: n.filename.toString("utf8"),
    content: n.content.toString("utf8"),
  }));
  const sandbox = {
    input: { notes: { all, selected: undefined }, text: undefined },
    output: { insert: { text: "" } },
    utils: { extractNoteID: () => undefined },
  };
  vm.createContext(sandbox);
  p2Script.runInContext(sandbox);
}

const p1Runs = Number(process.argv[2] || 2000);
const counts = process.argv.slice(3).map(Number);
const result = { p1: nsPerRun(p1Runs, p1), p2: {} };
for (const count of counts.length ? counts : [1000, 10000]) {
  for (const nonAscii of [false, true]) {
    const notes = makeNotes(count, nonAscii);
    const runs = Math.max(2, Math.min(50, Math.floor(20000 / count)));
    result.p2[`${count}${nonAscii ? "u" : "a"}`] = nsPerRun(runs, () => p2(notes));
  }
}
console.log(JSON.stringify(result));
