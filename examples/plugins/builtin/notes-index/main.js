// SPDX-License-Identifier: MIT
// Builds an index note: one link per note, notes with a timestamp identifier first.
const entries = input.notes.all.map((note) => {
  const id = utils.extractNoteID(note.filename);
  return { id: id, title: note.filename.replace(/\.(md|txt)$/, "") };
});
entries.sort((a, b) => (a.id || "~").localeCompare(b.id || "~") || a.title.localeCompare(b.title));
const lines = entries.map((e) => (e.id ? `- [[${e.id}]] ${e.title}` : `- ${e.title}`));
output.newFile.content = `# Index\n\n${lines.join("\n")}\n`;
