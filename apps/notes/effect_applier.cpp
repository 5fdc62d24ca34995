// SPDX-License-Identifier: MIT
#include "effect_applier.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTextCursor>
#include <chrono>
#include <optional>
#include <variant>

#include "main_window.h"
#include "note_editor.h"
#include "notes_application.h"
#include "quillantra/host/file_effect_application.h"
#include "tracked_range.h"

namespace quillantra::notes {
namespace {

// Applies what a finished plugin run asked for to the editor and the notes folder, and records one
// line per outcome for the caller to show or print. applyEffects handles the joined text first,
// then each file effect, and only at the end the completions, which open notes or notify the user.
// A refusal becomes a line and does not stop the effects after it. A notification goes to the
// status bar in any case and to the tray only where the system has one.
void notify(MainWindow& window, const QString& title, const QString& text) {
  window.showMessage(title + ": " + text);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // One tray icon for the app, made on first use.
  static QSystemTrayIcon* tray = [] {
    auto* icon = new QSystemTrayIcon(qApp->style()->standardIcon(QStyle::SP_FileIcon), qApp);
    icon->show();
    return icon;
  }();
  tray->showMessage(title, text);
}

// Runs after the file was written. A note that fails to open is reported by openNote() in the
// window, and the effect still counts as applied.
void complete(MainWindow& window, const QString& title, const AppliedFileEffect& applied) {
  const QString fileName = QString::fromStdString(applied.fileName);
  switch (applied.completion) {
    case FileChangeCompletion::notify:
      notify(
          window, title,
          (applied.created ? QObject::tr("created %1") : QObject::tr("changed %1")).arg(fileName));
      break;
    case FileChangeCompletion::showFile:
      window.openNote(fileName, MainWindow::OpenIn::currentTab);
      break;
    case FileChangeCompletion::showFileInNewTab:
      window.openNote(fileName, MainWindow::OpenIn::newTab);
      break;
    case FileChangeCompletion::showFileInNewWindow: {
      // newWindow() leaves showing to its caller, so the window is shown here once the note is in
      // it.
      MainWindow* other = window.app().newWindow();
      other->openNote(fileName, MainWindow::OpenIn::newTab);
      other->show();
      break;
    }
  }
}

}  // namespace

// A run that asked for nothing has no lines and counts as fully applied; a run that did not finish
// never does.
bool RunReport::allApplied() const {
  if (!ran) return false;
  for (const EffectLine& line : lines) {
    if (!line.applied) return false;
  }
  return true;
}

QList<EffectLine> applyEffects(MainWindow& window, const QString& pluginTitle,
                               const Effects& effects, TrackedRange& target) {
  QList<EffectLine> lines;
  if (!effects.textEffects.empty()) {
    QString text;
    // All insertions are joined and put in with a single replace(), so they either all go in or
    // are all refused, and share one line.
    for (const TextEffect& effect : effects.textEffects) {
      text += QString::fromStdString(effect.mutation.text());
    }
    const NoteEditor* editor = target.editor();
    // The characters that remain once the range is replaced: with a count of 100 and a range from
    // 20 to 30, 90 stay and are weighed together with the new text.
    const qsizetype besides =
        editor != nullptr ? editor->document()->characterCount() - (target.end() - target.start())
                          : 0;
    if (const auto why = target.refusal()) {
      lines.append({false, QObject::tr("refused: %1; the text was not inserted").arg(*why), text});
    } else if (const auto tooLarge = NoteEditor::refusal(text, besides)) {
      // Refused before the editor is touched: inserting it would freeze the window.
      lines.append(
          {false, QObject::tr("refused: %1; the text was not inserted").arg(*tooLarge), text});
    } else {
      target.replace(text);
      lines.append({true,
                    QObject::tr("applied: inserted %1 characters into %2")
                        .arg(text.size())
                        .arg(target.fileName()),
                    {}});
    }
  }

  NotesApplication& app = window.app();
  std::vector<AppliedFileEffect> applied;
  for (const FileEffect& effect : effects.fileEffects) {
    auto result =
        applyFileEffect(app.notesFolder(), effect, std::chrono::system_clock::now(),
                        [&app](const std::string& fileName) -> std::optional<std::string> {
                          if (!app.hasUnsavedEdits(QString::fromStdString(fileName)))
                            return std::nullopt;
                          return fileName + " is open with unsaved edits";
                        });
    if (!result) {
      lines.append(
          {false,
           QObject::tr("refused: %1").arg(QString::fromStdString(result.error().describe())),
           {}});
      // The next file effects are still tried.
      continue;
    }
    const QString fileName = QString::fromStdString(result->fileName);
    lines.append(
        {true,
         (result->created ? QObject::tr("applied: created %1") : QObject::tr("applied: changed %1"))
             .arg(fileName),
         {}});
    // The app hears of the change before any completion runs. The name was copied above because
    // `result` is moved from next.
    app.noteDidChange(fileName);
    applied.push_back(std::move(*result));
  }
  // Done after all the files are written: if one effect creates a note and the next changes it, a
  // note opened now is read with both changes.
  for (const AppliedFileEffect& effect : applied) complete(window, pluginTitle, effect);
  return lines;
}

}  // namespace quillantra::notes
