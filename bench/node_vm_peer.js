// SPDX-License-Identifier: MIT
// The Node vm peer of script_bench: the same jobs on Node's vm module, printed as one JSON line
// {"seconds": [...]} and then the median as one line "figure VALUE UNIT" (microseconds per run
// for p1, seconds per run for p2), the form the benchmarks' rounds read.
//   node node_vm_peer.js p1 RUNS                 seven batches of RUNS/7 trivial runs, seconds
//                                                per run of each batch
//   node node_vm_peer.js p2 COUNT CORPUS RUNS    RUNS timed runs over COUNT notes (after one
//                                                untimed run), seconds per run
"use strict";
const vm = require("vm");

// The units of bench/corpora.h: a note's content is the unit repeated while it fits in 2 KiB of
// UTF-8, padded with "x" to exactly 2 KiB.
const corpora = {
  ascii: "The quick brown fox jumps over. ",
  latin: "Café naïve Straße – ünïcödé ",
  multibyte: "Привет мир 日本語のテキスト 😀🎉 ",
};

function seconds(job) {
  const start = process.hrtime.bigint();
  job();
  return Number(process.hrtime.bigint() - start) / 1e9;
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
function makeNotes(count, unit) {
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
  return { notes, expected: String(count * content.length) };
}
const p2Script = new vm.Script(
  "let n = 0; for (const note of input.notes.all) n += note.content.length;" +
    "output.insert.text = String(n);"
);
function p2(notes, expected) {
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
  if (sandbox.output.insert.text !== expected) throw new Error("wrong result");
}

const [mode, ...args] = process.argv.slice(2);
const result = [];
if (mode === "p1") {
  const batch = Math.max(1, Math.floor(Number(args[0] || 2000) / 7));
  for (let i = 0; i < 50; i++) p1(); // warm up
  for (let b = 0; b < 7; b++) {
    result.push(seconds(() => { for (let i = 0; i < batch; i++) p1(); }) / batch);
  }
} else if (mode === "p2") {
  const [count, corpus, runs] = [Number(args[0]), args[1], Number(args[2] || 3)];
  if (!(corpus in corpora)) throw new Error(`unknown corpus ${corpus}`);
  const { notes, expected } = makeNotes(count, corpora[corpus]);
  p2(notes, expected);
  for (let r = 0; r < runs; r++) result.push(seconds(() => p2(notes, expected)));
} else {
  throw new Error("usage: node_vm_peer.js p1 RUNS | p2 COUNT CORPUS RUNS");
}
console.log(JSON.stringify({ seconds: result }));
const sorted = [...result].sort((a, b) => a - b);
const n = sorted.length;
const median = n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
console.log(mode === "p1" ? `figure ${median * 1e6} us` : `figure ${median} s`);
