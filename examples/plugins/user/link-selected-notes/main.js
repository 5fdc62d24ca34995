// SPDX-License-Identifier: MIT
// Types "<selection>: [[id]], [[id]]" for the selected notes that have an identifier.
const ids = input.notes.selected
  .map((note) => utils.extractNoteID(note.filename))
  .filter((id) => id !== undefined);
const intro = input.text.selected ? `${input.text.selected}: ` : "";
output.insert.text = intro + ids.map((id) => `[[${id}]]`).join(", ");
