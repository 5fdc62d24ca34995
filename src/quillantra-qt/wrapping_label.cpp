// SPDX-License-Identifier: MIT
#include "quillantra-qt/internal/wrapping_label.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "quillantra-qt/display_text.h"

namespace quillantra {

WrappingLabel::WrappingLabel(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setUndoRedoEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  applyPalette();
}

void WrappingLabel::setText(const QString& text) {
  text_ = text;
  // Drawn with its bidi controls neutralized, one character for one, so that a selection's
  // positions are positions in the text and copying gives the text's own characters.
  setPlainText(withBidiControlsNeutralized(cutForDisplay(text)));
  updateGeometry();
}

int WrappingLabel::heightForWidth(int width) const {
  // A copy of the document laid out at that width; the shown one keeps its own.
  std::unique_ptr<QTextDocument> probe(document()->clone());
  probe->setDefaultFont(font());
  probe->setTextWidth(std::max(width, 1));
  const int height = static_cast<int>(std::ceil(probe->size().height()));
  return std::max(height, fontMetrics().height());
}

QSize WrappingLabel::sizeHint() const {
  const int width = std::max(this->width(), fontMetrics().averageCharWidth() * 20);
  return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()};
}

QMimeData* WrappingLabel::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  const qsizetype start = cursor.selectionStart();
  const qsizetype end = cursor.selectionEnd();
  auto* data = new QMimeData;
  // Past the cut the shown text is no longer the text: the "…" is copied as shown.
  const bool exact = text_.size() <= maxShownCharacters || end < toPlainText().size();
  data->setText(exact ? text_.mid(start, end - start) : cursor.selectedText());
  return data;
}

void WrappingLabel::resizeEvent(QResizeEvent* event) {
  const int before = static_cast<int>(std::ceil(document()->size().height()));
  QTextEdit::resizeEvent(event);
  // The height follows the width: a narrower pane gives more lines.
  if (static_cast<int>(std::ceil(document()->size().height())) != before) updateGeometry();
}

void WrappingLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
    applyPalette();
  }
  if (event->type() == QEvent::FontChange) updateGeometry();
  QTextEdit::changeEvent(event);
}

void WrappingLabel::applyPalette() {
  // The text edit draws with Text over Base; a label draws WindowText over the window.
  QPalette shown = palette();
  bool changed = false;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const QColor text = shown.color(group, QPalette::WindowText);
    if (shown.color(group, QPalette::Text) != text) {
      shown.setColor(group, QPalette::Text, text);
      changed = true;
    }
    if (shown.color(group, QPalette::Base) != Qt::transparent) {
      shown.setColor(group, QPalette::Base, Qt::transparent);
      changed = true;
    }
  }
  if (changed) setPalette(shown);
}

}  // namespace quillantra
