// SPDX-License-Identifier: MIT
// Counts the words of the current note and types the figures at the cursor.
const text = input.text.all || "";
const words = text.split(/\s+/).filter((w) => w.length > 0).length;
output.insert.text = `${words} words, ${text.length} characters`;
