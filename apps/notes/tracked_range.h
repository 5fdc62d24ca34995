// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace quillantra::notes {

class NoteEditor;

// Where a run's text effect goes: the editor that was current when the run began and the range
// selected in it then (an empty range is the cursor). The range follows edits before it; an edit
// that touches it, a reload of the note or closing its editor spoils it, and the text is then
// not put anywhere else.
class TrackedRange final : public QObject {
  Q_OBJECT

 public:
  // The editor's current selection; a null editor gives a range with no note.
  explicit TrackedRange(NoteEditor* editor);

  [[nodiscard]] NoteEditor* editor() const { return editor_.data(); }
  [[nodiscard]] bool hadEditor() const { return hadEditor_; }
  [[nodiscard]] const QString& fileName() const { return fileName_; }
  [[nodiscard]] int start() const { return start_; }
  [[nodiscard]] int end() const { return end_; }

  // Why the text cannot go into the range, or none when it can.
  [[nodiscard]] std::optional<QString> refusal() const;
  // Replaces the range with the text as one undo step and puts the cursor after it; false, doing
  // nothing, when refusal() says why not.
  bool replace(const QString& text);

 private:
  void documentChanged(int position, int removed, int added);

  QPointer<NoteEditor> editor_;
  bool hadEditor_;
  QString fileName_;
  int start_ = 0;
  int end_ = 0;
  bool edited_ = false;
};

}  // namespace quillantra::notes
