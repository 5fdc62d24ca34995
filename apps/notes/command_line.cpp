// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "main_window.h"
#include "note_editor.h"
#include "notes_application.h"
#include "preferences_dialog.h"
#include "quillantra-qt/plugin_list_view_controller.h"

namespace quillantra::notes {
namespace {

// Turns the arguments into a CommandLineOptions value, then carries out the run and the
// screenshots on a window without waiting for the user. parseCommandLine hands a usage error back
// to its caller, while the help options print and exit inside it. runCommandLineActions opens,
// selects, runs and takes pictures in that order, because each step works on what the earlier ones
// left in the window. A local event loop makes the run, which reports through a callback, look
// like a blocking call. Before a picture is taken the widget is shown and pending events are
// handled, so that it has been laid out.
bool saveScreenshot(QWidget& widget, const QString& path, QTextStream& err) {
  widget.show();
  QApplication::processEvents();
  if (widget.grab().save(path, "PNG")) return true;
  err << "error: the screenshot could not be written to " << path << "\n";
  return false;
}

}  // namespace

std::expected<CommandLineOptions, QString> parseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription("A note-taking app that runs Quillantra plugins.");
  const QCommandLineOption notes("notes", "The notes folder.", "DIR");
  const QCommandLineOption plugins("plugins", "The plugins folder (builtin/ and user/).", "DIR");
  const QCommandLineOption state("state", "The record file of enabled plugins.", "FILE");
  const QCommandLineOption timeLimit(
      "time-limit", "The CPU seconds a plugin run may take (0: no limit).", "SECONDS", "10");
  const QCommandLineOption inProcess(
      "in-process", "Runs plugins in this process instead of sandboxed runner processes.");
  const QCommandLineOption run("run", "Runs the plugin, applies its effects and quits.", "ID");
  const QCommandLineOption note("note", "Opens the note before the run.", "NAME");
  const QCommandLineOption select("select", "Selects the note in the list.", "NAME");
  const QCommandLineOption selection("selection", "The selected text of the run.", "TEXT");
  const QCommandLineOption screenshot("screenshot", "Writes the window to a PNG file.", "FILE.png");
  const QCommandLineOption preferencesScreenshot(
      "preferences-screenshot", "Writes Preferences → Plugins to a PNG file.", "FILE.png");
  parser.addOptions({notes, plugins, state, timeLimit, inProcess, run, note, select, selection,
                     screenshot, preferencesScreenshot});
  parser.addHelpOption();
  // parse() only reports an error, where process() would print it and exit by itself.
  if (!parser.parse(arguments)) return std::unexpected(parser.errorText());
  // Help comes before every check of the other options, and exits. The toolkit's own options
  // are listed only by process(), which prints the help with them and exits.
  if (parser.isSet("help")) parser.showHelp(0);
  if (parser.isSet("help-all")) parser.process(arguments);
  if (!parser.positionalArguments().isEmpty()) {
    return std::unexpected("unexpected argument " + parser.positionalArguments().first());
  }
  CommandLineOptions options;
  // Keeps an option that was not given (none) apart from one given with an empty value; a repeated
  // option yields its last value.
  const auto optional = [&](const QCommandLineOption& option) -> std::optional<QString> {
    if (!parser.isSet(option)) return std::nullopt;
    return parser.value(option);
  };
  options.notes = optional(notes);
  options.plugins = optional(plugins);
  options.state = optional(state);
  options.run = optional(run);
  options.inProcess = parser.isSet(inProcess);
  options.note = optional(note);
  // values() collects each occurrence, so --select can be repeated to select several notes.
  options.select = parser.values(select);
  options.selection = optional(selection);
  options.screenshot = optional(screenshot);
  options.preferencesScreenshot = optional(preferencesScreenshot);
  bool ok = false;
  const double seconds = parser.value(timeLimit).toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds < 0) {
    return std::unexpected("--time-limit: " + parser.value(timeLimit) +
                           " is not a number of seconds");
  }
  // "0" becomes none, meaning no limit, and "2.5" becomes 2.5.
  options.timeLimitSeconds = seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
  if (!options.run && (options.note || !options.select.isEmpty() || options.selection)) {
    // Opening and selecting still make sense for a screenshot.
    if (!options.screenshot) return std::unexpected("--note, --select and --selection need --run");
  }
  return options;
}

int runCommandLineActions(NotesApplication& app, MainWindow& window,
                          const CommandLineOptions& options, QTextStream& out, QTextStream& err) {
  // Returns 1 so that a failing step can print its error and leave in one statement; the
  // screenshots are then not written.
  const auto fail = [&](const QString& message) {
    err << "error: " << message << "\n";
    err.flush();
    return 1;
  };
  window.show();
  if (options.note) {
    if (!app.noteFileNames().contains(*options.note)) {
      return fail("no note named \"" + *options.note + "\" in " + app.paths().notesFolder);
    }
    if (window.openNote(*options.note, MainWindow::OpenIn::currentTab) == nullptr) {
      return fail("the note \"" + *options.note + "\" cannot be read");
    }
  }
  // Checked before selecting, because setSelectedNotes() silently passes over names that are not
  // in the list.
  for (const QString& name : options.select) {
    if (!app.noteFileNames().contains(name)) {
      return fail("--select: no note named \"" + name + "\" in " + app.paths().notesFolder);
    }
  }
  window.setSelectedNotes(options.select);
  std::optional<QString> selection = options.selection;
  if (selection && !selection->isEmpty()) {
    // Selected in the editor where the note holds it, so that an insertion replaces it.
    if (NoteEditor* editor = window.currentEditor()) {
      // The first match from the start of the note. Without a match the cursor stays where it is,
      // and the run still receives the text through `selection`.
      const QTextCursor found = editor->document()->find(*selection);
      if (!found.isNull()) editor->setTextCursor(found);
    }
  }

  int code = 0;
  if (options.run) {
    RunReport report;
    bool done = false;
    QEventLoop loop;
    // A run that cannot start is reported before runPlugin() returns, so `done` decides whether to
    // wait at all: quit() on a loop that is not running yet has no effect, and exec() would then
    // never end. The `false` keeps the failure dialog away, since nobody is there to close it.
    window.runPlugin(
        PluginIdentifier(options.run->toStdString()),
        [&](const RunReport& r) {
          report = r;
          done = true;
          loop.quit();
        },
        false, selection);
    if (!done) loop.exec();
    if (!report.ran) return fail(report.error);
    for (const EffectLine& line : report.lines) out << line.text << "\n";
    out.flush();
    // A refused effect sets the exit code but does not stop the screenshots, which can show the
    // refusal.
    code = report.allApplied() ? 0 : 1;
  }
  QApplication::processEvents();
  if (options.screenshot) {
    // The newest window: a completion may have opened one.
    const QList<MainWindow*> windows = app.windows();
    MainWindow* shown = windows.isEmpty() ? &window : windows.last();
    if (!saveScreenshot(*shown, *options.screenshot, err)) code = 1;
  }
  if (options.preferencesScreenshot) {
    window.showPreferences();
    // showPreferences() creates the dialog as a child of the window, which is how it is found
    // here.
    auto* preferences = window.findChild<PreferencesDialog*>();
    if (preferences != nullptr) {
      // A plugin's detail shown: the first that needs attention, else the first there is.
      const PluginOverviewViewModel overview = app.overview();
      // The groups are visited by pointer, so `overview` has to stay alive for the whole loop. An
      // empty group falls through to the next; if all three are empty, nothing is selected.
      for (const auto* group : {&overview.broken(), &overview.enabled(), &overview.disabled()}) {
        if (!group->empty()) {
          preferences->screen().selectPlugin(group->front().id());
          break;
        }
      }
    }
    if (preferences == nullptr ||
        !saveScreenshot(*preferences, *options.preferencesScreenshot, err)) {
      code = 1;
    }
  }
  return code;
}

}  // namespace quillantra::notes
