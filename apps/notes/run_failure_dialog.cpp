// SPDX-License-Identifier: MIT
#include "run_failure_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "run_console.h"

namespace quillantra::notes {
namespace {

// A label lays out all of its text at once; past this many characters an error (already
// bounded by the library) is shown cut, the rest being the script's own repetition.
constexpr qsizetype kShownErrorCharacters = 2000;

}  // namespace

// Lays out the icon beside the heading and the error, then the console panel if there is anything
// to put in it, then the OK button. The dialog is only built here; showing it is up to the caller.
RunFailureDialog::RunFailureDialog(const QString& title, const QString& error,
                                   const RunDiagnostics& diagnostics, QWidget* parent)
    : QDialog(parent), error_(new QLabel) {
  setObjectName(QStringLiteral("runErrorDialog"));
  setWindowTitle(title);

  auto* icon = new QLabel;
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
  icon->setAlignment(Qt::AlignTop);

  auto* heading = new QLabel(tr("“%1” failed; nothing was applied.").arg(title));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setWordWrap(true);

  // An error of 2500 characters is shown as its first 2000 followed by “…”, and text() then
  // returns that shortened form, not the full error.
  error_->setText(error.size() > kShownErrorCharacters
                      ? error.left(kShownErrorCharacters) + QStringLiteral("…")
                      : error);
  // The error may quote anything the script threw, so angle brackets in it must not be taken for
  // markup.
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  error_->setObjectName(QStringLiteral("runError"));

  auto* texts = new QVBoxLayout;
  texts->addWidget(heading);
  texts->addWidget(error_);
  texts->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(8);
  top->addLayout(texts, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);

  // Without console lines or warnings, console_ keeps its null initializer, which consoleView()
  // passes on and the minimum width below depends on.
  if (!diagnostics.console.empty() || !diagnostics.warnings.empty()) {
    auto* label = new QLabel(tr("Console"));
    console_ = new QPlainTextEdit(consoleText(diagnostics));
    console_->setObjectName(QStringLiteral("runConsole"));
    console_->setReadOnly(true);
    console_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    console_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    console_->setAccessibleName(tr("Console"));
    label->setBuddy(console_);
    // A few lines tall; it scrolls, and Plugins → Plugin Console shows the same at any size.
    const int lineHeight = console_->fontMetrics().lineSpacing();
    // Six text lines, the frame at top and bottom, and 8 pixels to spare: a line spacing of 16 and
    // a frame width of 1 give 96 + 2 + 8 = 106.
    console_->setFixedHeight(lineHeight * 6 + 2 * console_->frameWidth() + 8);
    layout->addSpacing(6);
    layout->addWidget(label);
    layout->addWidget(console_);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  layout->addWidget(buttons);
  setMinimumWidth(console_ ? 560 : 460);
}

QString RunFailureDialog::text() const { return error_->text(); }

}  // namespace quillantra::notes
