// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace quillantra::notes {

class PluginRunner;

// "Plugin Console": what the last run printed with console.log and its siblings, and the
// warnings about writes that had no effect, under a line naming the plugin and how its run
// ended. Follows the runner: each run that ends replaces what is shown.
class PluginConsoleWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PluginConsoleWindow(const PluginRunner& runner, QWidget* parent = nullptr);

  [[nodiscard]] QLabel* heading() const { return heading_; }
  [[nodiscard]] QPlainTextEdit* consoleView() const { return console_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  const PluginRunner& runner_;
  QLabel* heading_;
  QPlainTextEdit* console_;
};

}  // namespace quillantra::notes
