// SPDX-License-Identifier: MIT
#include "quillantra-qt/internal/plugin_warning_view.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quillantra {

namespace {

// The small font size relative to the regular one (11 against 13 points).
constexpr double smallFontScale = 11.0 / 13.0;

}  // namespace

// Shows a plugin warning as dark text on a yellow strip. The constructor sets up one wrapping
// label and its colours, setWarning fills it, and paintEvent paints the yellow behind it. The
// label's font is derived from the application font at construction and again on font changes.
PluginWarningView::PluginWarningView(QWidget* parent)
    : QWidget(parent), warningLabel_(new QLabel(this)) {
  warningLabel_->setObjectName(QStringLiteral("warningLabel"));
  warningLabel_->setTextFormat(Qt::RichText);
  warningLabel_->setWordWrap(true);
  warningLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
  // With the width hint ignored, long text wraps to the width the layout gives instead of widening
  // the view.
  warningLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QPalette palette = warningLabel_->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, textColor());
    palette.setColor(group, QPalette::Text, textColor());
  }
  warningLabel_->setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->addWidget(warningLabel_);
  // Qt then skips clearing the background, so paintEvent must fill the whole exposed rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  applyFonts();
}

void PluginWarningView::setWarning(const PluginWarningText& warning) {
  // The label renders rich text, so both parts are escaped: "a<b" shows as typed.
  warningLabel_->setText(QStringLiteral("<b>%1</b>%2")
                             .arg(QString::fromStdString(warning.title).toHtmlEscaped(),
                                  QString::fromStdString(warning.body).toHtmlEscaped()));
  warningLabel_->setAccessibleName(QString::fromStdString(warning.title + warning.body));
}

QColor PluginWarningView::yellow() { return QColor(255, 204, 0); }
QColor PluginWarningView::textColor() { return QColor(29, 29, 31); }

void PluginWarningView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.fillRect(event->rect(), yellow());
}

void PluginWarningView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
    applyFonts();
  }
  QWidget::changeEvent(event);
}

void PluginWarningView::applyFonts() {
  // Starting from the application font, not the label's own, keeps repeated calls from shrinking
  // the text: 13 points give 11 every time.
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * smallFontScale);
  warningLabel_->setFont(font);
}

}  // namespace quillantra
