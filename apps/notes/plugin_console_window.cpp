// SPDX-License-Identifier: MIT
#include "plugin_console_window.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugin_runner.h"

namespace quillantra::notes {
namespace {

// The heading is a label, laid out whole; the error it quotes is cut here.
constexpr qsizetype kShownErrorCharacters = 2000;

}  // namespace

// The window keeps the runner by reference, so the runner must outlive it. The child widgets are
// made without a parent and become owned by the window once the layout takes them.
PluginConsoleWindow::PluginConsoleWindow(const PluginRunner& runner, QWidget* parent)
    : QWidget(parent, Qt::Window),
      runner_(runner),
      heading_(new QLabel),
      console_(new QPlainTextEdit) {
  setObjectName(QStringLiteral("pluginConsoleWindow"));
  setWindowTitle(tr("Plugin Console"));
  heading_->setWordWrap(true);
  // Titles and error messages come from plugins, so any markup in them is shown as typed.
  heading_->setTextFormat(Qt::PlainText);
  console_->setReadOnly(true);
  console_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  console_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  console_->setAccessibleName(tr("Console"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(console_, 1);
  layout->addWidget(buttons);
  connect(&runner, &PluginRunner::lastRunChanged, this, &PluginConsoleWindow::refresh);
  // The signal only reports runs that end from now on; this call shows one that ended before the
  // window opened.
  refresh();
  resize(640, 360);
}

void PluginConsoleWindow::keyPressEvent(QKeyEvent* event) {
  // Esc closes it, as it closes the app's dialogs.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The runner stores the finished run before it emits lastRunChanged, so lastRun() already holds
// the new run here, also after a cancel.
void PluginConsoleWindow::refresh() {
  const std::optional<RunConsole>& run = runner_.lastRun();
  if (!run) {
    heading_->setText(tr("No plugin has run yet."));
    console_->clear();
    console_->setPlaceholderText(QString());
    return;
  }
  const QString time = QLocale().toString(run->ended, QLocale::ShortFormat);
  switch (run->ending) {
    case RunConsole::Ending::succeeded:
      // Both values go into one arg() call, which substitutes in a single pass: a title such as
      // “Top %2” keeps its “%2” instead of receiving the time.
      heading_->setText(tr("“%1” ran at %2.").arg(run->title, time));
      break;
    case RunConsole::Ending::failed:
      // Why, too: the failure dialog may be long closed.
      heading_->setText(tr("“%1” failed at %2.").arg(run->title, time) + QLatin1Char('\n') +
                        run->error.left(kShownErrorCharacters));
      break;
    case RunConsole::Ending::cancelled:
      heading_->setText(
          tr("“%1” was cancelled at %2; what it printed was dropped.").arg(run->title, time));
      break;
  }
  console_->setPlainText(consoleText(run->diagnostics));
  // Qt shows the placeholder only while the console is empty. A cancelled run gets none, because
  // its heading already says that the output was dropped.
  console_->setPlaceholderText(run->ending == RunConsole::Ending::cancelled
                                   ? QString()
                                   : tr("The run printed nothing and was warned of nothing."));
}

}  // namespace quillantra::notes
