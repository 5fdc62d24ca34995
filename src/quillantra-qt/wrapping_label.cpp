// SPDX-License-Identifier: MIT
#include "quillantra-qt/internal/wrapping_label.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <cmath>

namespace quillantra {

namespace {

// The text cut at a grapheme boundary at most `limit` characters in, with "…" after it.
QString cutForDisplay(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  graphemes.setPosition(limit);
  if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
  return text.left(std::max<qsizetype>(graphemes.position(), 0)) + QChar(0x2026);
}

}  // namespace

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
  setPlainText(cutForDisplay(text, maxShownCharacters));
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
