// SPDX-License-Identifier: MIT
// quillantra-notes: the example note-taking app that hosts Quillantra plugins.

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <cstdio>

#include "build_tree.h"
#include "command_line.h"
#include "main_window.h"
#include "notes_application.h"
#include "quillantra-qt/qt_localized_strings.h"

namespace {

// The management screen's compiled catalogues: installed beside the program's prefix, or in
// the build tree.
QString translationsDirectory() {
  const QDir installed(QCoreApplication::applicationDirPath() +
                       "/../share/quillantra/translations");
  if (installed.exists()) return installed.path();
  const QString inBuildTree = quillantra::notes::buildTreeFolder(QUILLANTRA_BUILD_TRANSLATIONS_DIR);
  return inBuildTree.isEmpty() ? installed.path() : inBuildTree;
}

// The app's own catalogue for the locale, installed beside the management screen's or, in the
// build tree, beside the program.
void installNotesTranslation(const QLocale& locale) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  for (const QString& folder : {translationsDirectory(), quillantra::notes::buildTreeFolder(".")}) {
    if (folder.isEmpty()) continue;
    if (translator->load(locale, QStringLiteral("quillantra-notes"), QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
      return;
    }
  }
  delete translator;
}

QtMessageHandler previousMessageHandler = nullptr;

// The offscreen platform says which window calls it does not support; a picture or a run from
// the command line needs none of them, and the lines would read like a failure.
void dropOffscreenChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  if (previousMessageHandler != nullptr) {
    previousMessageHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillantra::notes;
  // Command-line actions and the help need no screen: without a display they run offscreen.
  bool actions = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--run" || arg == "--screenshot" || arg == "--preferences-screenshot" ||
        arg == "--help" || arg == "--help-all" || arg == "-h") {
      actions = true;
    }
  }
  if (actions && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) {
    previousMessageHandler = qInstallMessageHandler(dropOffscreenChatter);
  }
  QApplication application(argc, argv);
  QApplication::setOrganizationName("Quillantra");
  QApplication::setApplicationName("quillantra-notes");
  // The app's own version: plugins written for a later major version get a note.
  QApplication::setApplicationVersion(QUILLANTRA_NOTES_VERSION);
  QApplication::setApplicationDisplayName("Quillantra Notes");
  quillantra::installQtLocalizedStrings(QLocale::system(), translationsDirectory());
  installNotesTranslation(QLocale::system());

  QTextStream out(stdout);
  QTextStream err(stderr);
  auto options = parseCommandLine(QApplication::arguments());
  if (!options) {
    err << "error: " << options.error() << "\n";
    return 2;
  }
  NotesApplication app(resolveAppPaths(options->notes, options->plugins, options->state),
                       options->timeLimitSeconds, !options->inProcess);
  if (auto error = app.load()) {
    err << "error: " << *error << "\n";
    return 1;
  }
  MainWindow* window = app.newWindow();
  if (options->quitsAfterActions()) {
    app.waitForPlugins();
    return runCommandLineActions(app, *window, *options, out, err);
  }
  window->show();
  return application.exec();
}
