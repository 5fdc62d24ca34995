// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

#include "quillantra/script/effects.h"

namespace quillantra::notes {

class MainWindow;
class TrackedRange;

// One line per effect: what was done, or why it was refused.
struct EffectLine {
  bool applied = false;
  QString text;         // "applied: created 202612210300 Index.md", "refused: the note ..."
  QString refusedText;  // a text effect's text that went nowhere, for the clipboard
};

// How a run from a window went.
struct RunReport {
  bool ran = false;        // the script finished and its effects were applied (or refused)
  bool cancelled = false;  // the user cancelled it
  QString error;           // why it did not run or failed; empty otherwise
  QList<EffectLine> lines;
  [[nodiscard]] bool allApplied() const;
};

// Applies a run's effects to the window, in order: the text insertions, one after the other,
// in place of the range selected when the run began, in that editor, as one undo step (refused
// when that range was edited meanwhile or its note closed: the text goes nowhere else); then
// file effects inside the notes folder (a change to a note open with unsaved edits is refused),
// then each applied file effect's completion.
[[nodiscard]] QList<EffectLine> applyEffects(MainWindow& window, const QString& pluginTitle,
                                             const Effects& effects, TrackedRange& target);

}  // namespace quillantra::notes
