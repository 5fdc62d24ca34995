// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTextEdit>

#include "quillantra-qt/display_text.h"

namespace quillantra {

// A label that holds exactly its text and still wraps it inside the pane: lines break at word
// boundaries, and a run without one (a long URL, a file name) breaks anywhere rather than being
// cut off or widening the pane. No break character is ever added, so selecting and copying
// gives the text as it was set. Texts longer than maxShownCharacters are shown cut, ending in
// "…"; text() still gives the whole text. Bidi controls in the text are drawn as nothing and
// steer nothing (a title cannot reverse itself), yet copying still gives them. Drawn like a label:
// no frame, no background of its own, the window-text colour of its palette (the disabled one when
// disabled); it takes the focus by click for copying, never by Tab.
class WrappingLabel : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr qsizetype maxShownCharacters = kMaxShownCharacters;

  explicit WrappingLabel(QWidget* parent = nullptr);

  // Sets the plain text; an empty text shows nothing and takes one line's height.
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  // The text as drawn: the whole text, or its cut form for a long one, bidi controls
  // neutralized.
  [[nodiscard]] QString shownText() const { return toPlainText(); }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  // Copying gives the label's own text, bidi controls included.
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyPalette();

  QString text_;
};

}  // namespace quillantra
