// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <expected>
#include <optional>

namespace quillantra::notes {

class NotesApplication;
class MainWindow;

// quillantra-notes [--notes DIR] [--plugins DIR] [--state FILE] [--time-limit SECONDS]
// [--in-process]
//   [--run PLUGIN_ID [--note NAME] [--select NAME]... [--selection TEXT]] [--screenshot FILE.png]
//   [--preferences-screenshot FILE.png]
struct CommandLineOptions {
  std::optional<QString> notes;
  std::optional<QString> plugins;
  std::optional<QString> state;
  std::optional<double> timeLimitSeconds = 10;   // none: no limit
  bool inProcess = false;                        // runs in this process, not in runners
  std::optional<QString> run;                    // a plugin identifier
  std::optional<QString> note;                   // opened before the run
  QStringList select;                            // notes selected in the list
  std::optional<QString> selection;              // the selected text
  std::optional<QString> screenshot;             // the main window, after the run
  std::optional<QString> preferencesScreenshot;  // Preferences → Plugins

  // True when the app does its actions and quits instead of waiting for the user.
  [[nodiscard]] bool quitsAfterActions() const {
    return run || screenshot || preferencesScreenshot;
  }
};

// The options, or a usage error line.
[[nodiscard]] std::expected<CommandLineOptions, QString> parseCommandLine(
    const QStringList& arguments);

// Opens the note, selects the notes and the text, runs the plugin exactly as its menu action
// does, applies the effects, writes the screenshots, and prints one line per applied or
// refused effect to `out` (errors as "error: " lines to `err`). Gives the exit code: 0 when
// every effect was applied, 1 otherwise.
[[nodiscard]] int runCommandLineActions(NotesApplication& app, MainWindow& window,
                                        const CommandLineOptions& options, QTextStream& out,
                                        QTextStream& err);

}  // namespace quillantra::notes
