// SPDX-License-Identifier: MIT
#include "quillantra-qt/shortcut_recorder.h"

#include <QKeyEvent>

#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

namespace {

// Turns key presses into at most one key combination on top of QKeySequenceEdit. A press reaches
// event() first, which uses up plain Tab and Backtab to move the focus; the rest go on to
// keyPressEvent(), which ends, clears, refuses or records. What may be bound is decided in the
// static refusal(), which needs no recorder. Shift is left out of these modifiers because it does
// not make a key bindable by itself.
constexpr auto kBindingModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isModifierKey(int key) {
  return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
         key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R ||
         key == Qt::Key_unknown || key == 0;
}

bool isFunctionKey(Qt::Key key) { return key >= Qt::Key_F1 && key <= Qt::Key_F35; }

QString text(const char* key, const char* comment) {
  return QString::fromStdString(localizedString(key, comment));
}

}  // namespace

struct ShortcutRecorder::Private {
  TakenBy takenBy;
};

ShortcutRecorder::ShortcutRecorder(QWidget* parent)
    : QKeySequenceEdit(parent), d_(std::make_unique<Private>()) {}

ShortcutRecorder::~ShortcutRecorder() = default;

void ShortcutRecorder::setTakenBy(TakenBy takenBy) { d_->takenBy = std::move(takenBy); }

std::optional<QString> ShortcutRecorder::refusal(const QKeySequence& keys, const TakenBy& takenBy) {
  if (keys.isEmpty()) return std::nullopt;
  if (keys.count() > 1) {
    return text("A shortcut is one key combination.",
                "Quillantra.plugin.shortcut refusal of a sequence of several combinations");
  }
  const QKeyCombination combination = keys[0];
  const Qt::Key key = combination.key();
  // Tested before the modifiers, so Ctrl+Esc is refused here too, while plain Esc typed into the
  // field ends the recording in keyPressEvent() and never gets this far.
  if (key == Qt::Key_Escape) {
    return text("Esc cannot be a shortcut.", "Quillantra.plugin.shortcut refusal of Esc");
  }
  // Shift+A has none of the binding modifiers and is refused; Shift+F5 passes because of the
  // function key.
  if (!(combination.keyboardModifiers() & kBindingModifiers) && !isFunctionKey(key)) {
    return text("A shortcut needs Ctrl, Alt or Meta; only F1 to F35 may stand alone.",
                "Quillantra.plugin.shortcut refusal of a key without Ctrl, Alt or Meta");
  }
  // Asked last, so takenBy only sees combinations that pass the other rules.
  if (takenBy) {
    if (const auto user = takenBy(keys)) {
      return QString::fromStdString(formatWithObject(
          localizedString("Already used by %@.",
                          "Quillantra.plugin.shortcut refusal of a combination in use; the "
                          "placeholder is the name of the command or plugin using it"),
          user->toStdString()));
    }
  }
  return std::nullopt;
}

bool ShortcutRecorder::event(QEvent* event) {
  // The edit would record Tab as a shortcut and keep the keyboard's focus in the field.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = !(key->modifiers() & kBindingModifiers);
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
      // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift; both move backwards.
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QKeySequenceEdit::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
  // Every key is handled here: the edit's own recording would clear the shortcut at the first
  // modifier pressed and wait for further combinations.
  event->accept();
  const int key = event->key();
  // A modifier alone is only the start of a combination, and a held key would otherwise report its
  // result again with each repeat.
  if (isModifierKey(key) || event->isAutoRepeat()) return;
  // Drops flags such as the keypad one, which would make the same combination compare as a
  // different one.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ShiftModifier | kBindingModifiers);
  if (key == Qt::Key_Escape && !(modifiers & kBindingModifiers)) {
    emit refused(QString());  // ends recording; nothing to explain
    return;
  }
  // Only the bare keys clear: Ctrl+Delete goes on and can be recorded.
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
    if (keySequence().isEmpty()) return;
    setKeySequence(QKeySequence());
    emit shortcutRecorded(QKeySequence());
    return;
  }
  const QKeySequence keys(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
  if (const auto reason = refusal(keys, d_->takenBy)) {
    emit refused(*reason);
    return;
  }
  // Pressing the current shortcut again changes nothing, so recording ends with an empty reason,
  // as for Esc.
  if (keys == keySequence()) {
    emit refused(QString());
    return;
  }
  setKeySequence(keys);
  emit shortcutRecorded(keys);
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

}  // namespace quillantra
