// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>
#include <QString>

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

 private:
  QString fileName_;
};

}  // namespace quillantra::notes
