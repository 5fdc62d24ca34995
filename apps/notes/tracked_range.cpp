// SPDX-License-Identifier: MIT
#include "tracked_range.h"

#include <QTextCursor>
#include <QTextDocument>

#include "note_editor.h"

namespace quillantra::notes {

TrackedRange::TrackedRange(NoteEditor* editor) : editor_(editor), hadEditor_(editor != nullptr) {
  if (editor == nullptr) return;
  fileName_ = editor->fileName();
  const QTextCursor cursor = editor->textCursor();
  start_ = cursor.selectionStart();
  end_ = cursor.selectionEnd();
  connect(editor->document(), &QTextDocument::contentsChange, this, &TrackedRange::documentChanged);
}

void TrackedRange::documentChanged(int position, int removed, int added) {
  if (edited_) return;
  const int changeEnd = position + removed;
  const bool empty = start_ == end_;
  if (changeEnd <= start_ && !(empty && position == start_)) {
    // Wholly before the range: the range moves with its text.
    start_ += added - removed;
    end_ += added - removed;
  } else if (position >= end_ && !(empty && position == end_)) {
    // Wholly after it: nothing to do.
  } else {
    // Into the range, or typed at the very cursor the run began at.
    edited_ = true;
  }
}

std::optional<QString> TrackedRange::refusal() const {
  if (!hadEditor_) return tr("no note was open to insert the text into when the run began");
  if (editor_.isNull()) return tr("%1 was closed during the run").arg(fileName_);
  if (edited_) {
    return start_ == end_ ? tr("%1 was edited at the cursor during the run").arg(fileName_)
                          : tr("the selected text of %1 was edited during the run").arg(fileName_);
  }
  return std::nullopt;
}

bool TrackedRange::replace(const QString& text) {
  if (refusal()) return false;
  QTextCursor cursor(editor_->document());
  cursor.setPosition(start_);
  cursor.setPosition(end_, QTextCursor::KeepAnchor);
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  // Our own insertion is not an edit by someone else; the next effect follows it.
  start_ = end_ = cursor.position();
  edited_ = false;
  editor_->setTextCursor(cursor);
  return true;
}

}  // namespace quillantra::notes
