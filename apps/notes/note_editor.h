// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <optional>

namespace quillantra::notes {

// The editor of one note file. Its document's modified flag is the unsaved-edits marker.
class NoteEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  NoteEditor(QString fileName, const QString& text, QWidget* parent = nullptr);

  [[nodiscard]] const QString& fileName() const { return fileName_; }
  [[nodiscard]] bool hasUnsavedEdits() const { return document()->isModified(); }
  void markSaved() { document()->setModified(false); }
  // The note as it is on disk now; only for an editor without unsaved edits.
  void reload(const QString& text);

  // What the editor takes without freezing its window: laying out text costs about a second
  // per 12 MiB of short lines, but a single line of 256 Ki characters takes seven seconds, as
  // the cost of a line grows faster than its length. Larger texts are refused, never shown.
  static constexpr qsizetype maxCharacters = 4 * 1024 * 1024;
  static constexpr qsizetype maxLineCharacters = 16 * 1024;
  // Why the editor cannot show a text with this many characters more in a line or in all
  // ("4.2 MiB of text, more than the editor takes (4 MiB)"); none when it can.
  [[nodiscard]] static std::optional<QString> refusal(const QString& text, qsizetype besides = 0);

 private:
  QString fileName_;
};

}  // namespace quillantra::notes
