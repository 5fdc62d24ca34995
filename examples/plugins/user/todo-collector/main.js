// SPDX-License-Identifier: MIT
// Collects every unchecked task ("- [ ] ...") from all notes except the Todo note itself.
const tasks = [];
for (const note of input.notes.all) {
  if (note.filename.startsWith(output.changeFile.filename + ".")) continue;
  for (const line of note.content.split("\n")) {
    const match = /^\s*- \[ \] (.*)$/.exec(line);
    if (match) tasks.push(`- [ ] ${match[1]} (${note.filename})`);
  }
}
output.changeFile.content = `# Todo\n\n${tasks.join("\n")}\n`;
