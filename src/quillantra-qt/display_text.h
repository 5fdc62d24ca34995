// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "quillantra/export.h"

namespace quillantra {

// How a text that a plugin wrote (a title, a description, an author's name) is drawn. The texts
// themselves stay exact everywhere else; these are for the screen only.

// Past this many characters a text is shown cut, ending in "…": laying out a megabyte for every
// repaint stalls the window, and no pane shows that much.
inline constexpr qsizetype kMaxShownCharacters = 4096;

// Whether `c` steers the order in which text is drawn: the embeddings and overrides
// (U+202A–U+202E), the isolates (U+2066–U+2069) and the marks (U+200E, U+200F, U+061C). The
// joiners and variation selectors that emoji need are not among them.
[[nodiscard]] QUILLANTRA_EXPORT bool isBidiControl(QChar c);

// The text with every bidi control replaced by U+2060 (an invisible word joiner with no
// direction of its own), so that a title cannot reverse itself or what is drawn beside it.
// One character for one: a position in the result is the same position in the text.
[[nodiscard]] QUILLANTRA_EXPORT QString withBidiControlsNeutralized(QString text);

// The text cut at a grapheme boundary at most kMaxShownCharacters in, with "…" after it; a
// shorter text unchanged.
[[nodiscard]] QUILLANTRA_EXPORT QString cutForDisplay(const QString& text);

// The text as one line of a list row or a menu item: each line break (CR LF counting as one)
// a space, bidi controls neutralized, cut as cutForDisplay.
[[nodiscard]] QUILLANTRA_EXPORT QString displayLine(const QString& text);

}  // namespace quillantra
