// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTime>

#include "quillantra/script/run_diagnostics.h"

namespace quillantra::notes {

// What the last run of a plugin printed and was warned of, kept for the "Plugin Console"
// window and the run-failure dialog.
struct RunConsole {
  enum class Ending { succeeded, failed, cancelled };
  // The title of the plugin that ran.
  QString title;
  Ending ending = Ending::succeeded;
  // When the run ended, on this machine's clock.
  QTime ended;
  // Why it failed, as the failure dialog shows it; empty unless it failed.
  QString error;
  // Its console lines and warnings, as bounded as the library hands them over. None for a
  // cancelled run: whatever it still produces is dropped.
  RunDiagnostics diagnostics;

  // True when the run printed nothing and was warned of nothing.
  [[nodiscard]] bool empty() const {
    return diagnostics.console.empty() && diagnostics.warnings.empty();
  }
};

// The diagnostics as the command-line tool prints them, one entry a line: "console.log: …"
// with the level the script called, then "warning: …". A console line that holds line breaks
// keeps them; its further lines are indented, so that each entry's start stays plain.
[[nodiscard]] QString consoleText(const RunDiagnostics& diagnostics);

}  // namespace quillantra::notes
