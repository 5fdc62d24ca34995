// SPDX-License-Identifier: MIT
#include "note_editor.h"

#include <QFontDatabase>

namespace quillantra::notes {

NoteEditor::NoteEditor(QString fileName, const QString& text, QWidget* parent)
    : QPlainTextEdit(parent), fileName_(std::move(fileName)) {
  setObjectName(QStringLiteral("noteEditor"));
  setAccessibleName(fileName_);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setPlainText(text);
  markSaved();
}

void NoteEditor::reload(const QString& text) {
  if (text == toPlainText()) return;
  // Kept as one undoable step, so that a change a plugin made can be undone in the editor.
  QTextCursor cursor(document());
  const int position = textCursor().position();
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  QTextCursor restored(document());
  restored.setPosition(std::min(position, document()->characterCount() - 1));
  setTextCursor(restored);
  markSaved();
}

}  // namespace quillantra::notes
