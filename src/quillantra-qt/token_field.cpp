// SPDX-License-Identifier: MIT
#include "quillantra-qt/internal/token_field.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillantra {

namespace {

// Draws a list of strings as rounded tokens that wrap into rows. setText() and setTokens() both
// end in setTokens(), which keeps the list, its comma-joined text, the tooltip and the accessible
// description in step. Positions come from layoutTokens() alone, which heightForWidth() and
// paintEvent() share, so the height asked for fits the rows painted. They are computed from the
// left and mirrored only while painting.
constexpr int paddingX = 8;
constexpr int paddingY = 2;
constexpr int gap = 4;

}  // namespace

TokenField::TokenField(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Makes layouts ask heightForWidth(), since the number of rows depends on the width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setFocusPolicy(Qt::NoFocus);
}

void TokenField::setText(const QString& text) {
  // Splitting an empty string would give one empty token instead of none.
  setTokens(text.isEmpty() ? QStringList() : text.split(QLatin1Char(',')));
}

void TokenField::setTokens(const QStringList& tokens) {
  tokens_ = tokens;
  text_ = tokens.join(QLatin1Char(','));
  setAccessibleDescription(tokens_.isEmpty() ? placeholder_ : tokens_.join(QStringLiteral(", ")));
  setToolTip(tokens_.join(QLatin1Char('\n')));
  updateGeometry();
  update();
}

void TokenField::setPlaceholderText(const QString& text) {
  if (placeholder_ == text) return;
  placeholder_ = text;
  setAccessibleDescription(tokens_.isEmpty() ? placeholder_ : tokens_.join(QStringLiteral(", ")));
  updateGeometry();
  update();
}

int TokenField::tokenHeight() const { return fontMetrics().height() + 2 * paddingY; }

std::vector<TokenField::Placed> TokenField::layoutTokens(int width) const {
  std::vector<Placed> placed;
  const QFontMetrics metrics = fontMetrics();
  const int height = tokenHeight();
  // At least 17 pixels, so that the width left for elided text after both paddings stays positive
  // even in a widget of width zero.
  const int available = std::max(width, 2 * paddingX + 1);
  int x = 0;
  int y = 0;
  for (const QString& token : tokens_) {
    // One line per token: a newline inside an entry would otherwise break the row.
    QString shown = token;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    int tokenWidth = metrics.horizontalAdvance(shown) + 2 * paddingX;
    if (tokenWidth > available) {
      shown = metrics.elidedText(shown, Qt::ElideRight, available - 2 * paddingX);
      tokenWidth = available;
    }
    // The test for x > 0 keeps a full-width token from leaving an empty row above it. With 100
    // available, a token of 60 moves x to 64; a following one of 50 would end at 114, so it starts
    // the next row.
    if (x > 0 && x + tokenWidth > available) {
      x = 0;
      y += height + gap;
    }
    placed.push_back({QRect(x, y, tokenWidth, height), shown});
    x += tokenWidth + gap;
  }
  return placed;
}

int TokenField::heightForWidth(int width) const {
  const auto placed = layoutTokens(width);
  if (placed.empty()) return tokenHeight();
  // The last token is in the lowest row, and QRect::bottom() is top + height - 1. With tokens 20
  // high, the second row starts at 24, its bottom is 43 and the result is 44.
  return placed.back().rect.bottom() + 1;
}

QSize TokenField::sizeHint() const {
  int width = 0;
  for (const QString& token : tokens_) {
    width += fontMetrics().horizontalAdvance(token) + 2 * paddingX + gap;
  }
  if (tokens_.isEmpty() && !placeholder_.isEmpty()) {
    width = fontMetrics().horizontalAdvance(placeholder_);
  }
  // Long lists ask for 400 pixels at most and wrap; the height is computed for the same clamped
  // width that is returned.
  width = std::min(width, 400);
  return {std::max(width, 40), heightForWidth(std::max(width, 40))};
}

QSize TokenField::minimumSizeHint() const { return {40, tokenHeight()}; }

void TokenField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const QColor fill = palette().color(group, QPalette::Highlight);
  QColor background = fill;
  background.setAlphaF(0.18);
  QColor border = fill;
  border.setAlphaF(0.55);
  const QColor textColor = palette().color(group, QPalette::WindowText);
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  if (tokens_.isEmpty()) {
    // Where the first token would start, muted as a greyed-out label (readable on the window).
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(placeholder_, Qt::ElideRight, width());
    painter.drawText(QRect(0, 0, width(), tokenHeight()),
                     Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), shown);
    return;
  }
  for (auto& [rect, shown] : layoutTokens(width())) {
    QRect r = rect;
    // Mirrors the rectangle: in a field 200 wide, a token covering 0 to 59 moves to 140 and ends
    // at 199, the last pixel.
    if (rightToLeft) r.moveLeft(width() - rect.right() - 1);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing does not
    // blur it over two; a radius of half the height gives round ends.
    path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0,
                        r.height() / 2.0);
    painter.fillPath(path, background);
    painter.setPen(border);
    painter.drawPath(path);
    painter.setPen(textColor);
    // Each token in its own direction, whatever the field's: the closing quote of a left-to-
    // right text stays at its end in a right-to-left layout.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    painter.drawText(r.adjusted(paddingX, 0, -paddingX, 0), Qt::AlignCenter, shown);
  }
}

void TokenField::changeEvent(QEvent* event) {
  // Token widths and heights come from the font metrics, so the layout has to ask for sizes again.
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

}  // namespace quillantra
