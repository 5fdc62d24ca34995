// SPDX-License-Identifier: MIT
// Joins the selected notes in the order the host gives them.
const notes = input.notes.selected;
if (notes.length === 0) {
  throw new Error("Select at least one note to merge.");
}
output.newFile.content = notes
  .map((note) => `## ${note.filename}\n\n${note.content.trim()}\n`)
  .join("\n");
