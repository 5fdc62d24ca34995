// SPDX-License-Identifier: MIT
#include "note_editor.h"

#include <QFontDatabase>

namespace quillantra::notes {

namespace {

// Binary millions with one decimal: 4194304 characters give "4.0", 4800000 give "4.6".
QString mebibytes(qsizetype characters) {
  return QString::number(static_cast<double>(characters) / (1024 * 1024), 'f', 1);
}

}  // namespace

std::optional<QString> NoteEditor::refusal(const QString& text, qsizetype besides) {
  // Sizes are in UTF-16 units, and a total of exactly maxCharacters still passes.
  if (text.size() + besides > maxCharacters) {
    return tr("%1 Mi characters of text, more than the editor takes (%2 Mi)")
        .arg(mebibytes(text.size() + besides), mebibytes(maxCharacters));
  }
  qsizetype line = 0;
  for (const QChar c : text) {
    // Breaks reset the count and are not counted themselves, so a line of 16384 characters passes
    // and the 16385th refuses the text.
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      line = 0;
    } else if (++line > maxLineCharacters) {
      return tr("a line of more than %1 characters, longer than the editor takes")
          .arg(maxLineCharacters);
    }
  }
  return std::nullopt;
}

NoteEditor::NoteEditor(QString fileName, const QString& text, QWidget* parent)
    : QPlainTextEdit(parent), fileName_(std::move(fileName)) {
  setObjectName(QStringLiteral("noteEditor"));
  setAccessibleName(fileName_);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setPlainText(text);
  markSaved();
}

void NoteEditor::reload(const QString& text) {
  // Unchanged text adds no undo step and leaves the cursor alone.
  if (text == toPlainText()) return;
  // Kept as one undoable step, so that a change a plugin made can be undone in the editor.
  QTextCursor cursor(document());
  // Read before the replacement, which moves the editor's own cursor.
  const int position = textCursor().position();
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  QTextCursor restored(document());
  // characterCount() includes the final paragraph separator: position 40 in a note now holding
  // "abc" becomes 3, the end.
  restored.setPosition(std::min(position, document()->characterCount() - 1));
  setTextCursor(restored);
  // The insertion set the modified flag.
  markSaved();
}

}  // namespace quillantra::notes
