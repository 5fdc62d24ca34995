// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "quillantra/export.h"

namespace quillantra {

// The shortcut recorder of the plugin detail: it takes one key combination, never a sequence of
// several, and only one that is safe to bind across a window. Esc ends the recording and keeps
// the shortcut as it was; Tab and Shift+Tab move the focus on as everywhere else; Backspace and
// Delete clear the shortcut. A refused combination leaves the shortcut as it was and is
// reported through refused() with the reason, for the view to show beside the field.
class QUILLANTRA_EXPORT ShortcutRecorder : public QKeySequenceEdit {
  Q_OBJECT

 public:
  // Who else uses a combination (a command's or another plugin's name); none when it is free.
  using TakenBy = std::function<std::optional<QString>(const QKeySequence& keys)>;

  // An empty recorder with no one to ask about taken combinations.
  explicit ShortcutRecorder(QWidget* parent = nullptr);
  // Releases its state.
  ~ShortcutRecorder() override;

  // Sets who answers whether a combination is taken; empty for nobody.
  void setTakenBy(TakenBy takenBy);

  // Why `keys` cannot be a shortcut, or none when it can: more than one combination, Esc, a key
  // without Ctrl, Alt or Meta (F1 to F35 aside), or a combination that `takenBy` names. The
  // reason is one localised sentence. The empty sequence (no shortcut) is always allowed.
  [[nodiscard]] static std::optional<QString> refusal(const QKeySequence& keys,
                                                      const TakenBy& takenBy);

 signals:
  // The user recorded a combination (or, empty, cleared the shortcut) and it was taken.
  void shortcutRecorded(const QKeySequence& keys);
  // The user's combination was refused; the shortcut was left as it was.
  void refused(const QString& reason);

 protected:
  // Lets Tab and Shift+Tab move the focus on instead of being recorded.
  bool event(QEvent* event) override;
  // Records one combination, or refuses it, or ends recording on Esc.
  void keyPressEvent(QKeyEvent* event) override;
  // Nothing to do: a combination is taken when it is pressed.
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // The state lives behind this pointer, so that it can change without changing the class's
  // size for hosts built against the library.
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace quillantra
