// SPDX-License-Identifier: MIT
// Capitalises each word of the selection; small words stay lower case inside the title.
const small = new Set(["a", "an", "and", "of", "the", "to", "in", "on", "or"]);
const selected = input.text.selected;
if (selected !== undefined) {
  output.insert.text = selected
    .toLowerCase()
    .split(" ")
    .map((w, i) => (i > 0 && small.has(w) ? w : w.charAt(0).toUpperCase() + w.slice(1)))
    .join(" ");
}
