// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

#include "quillantra/script/run_diagnostics.h"

class QLabel;
class QPlainTextEdit;

namespace quillantra::notes {

// Tells that a run failed: the error, which starts with its place in main.js when the script
// threw ("main.js:4:10: ReferenceError: …"), and below it, when the run printed anything or was
// warned of anything, its console in a small panel. Titled with the plugin's title.
class RunFailureDialog : public QDialog {
  Q_OBJECT

 public:
  RunFailureDialog(const QString& title, const QString& error, const RunDiagnostics& diagnostics,
                   QWidget* parent = nullptr);

  // The error as shown.
  [[nodiscard]] QString text() const;
  // The console panel; null when the run left nothing to show there.
  [[nodiscard]] QPlainTextEdit* consoleView() const { return console_; }

 private:
  QLabel* error_;
  QPlainTextEdit* console_ = nullptr;
};

}  // namespace quillantra::notes
