// SPDX-License-Identifier: MIT
// quillantra-plugin-manager: the plugin-management screen as a window over plugin folders and
// a record file, or, with --screenshot, a picture of it.

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "plugin_manager.h"
#include "quillantra-qt/qt_localized_strings.h"
#include "quillantra-qt/window_size.h"
#include "quillantra/presentation/localized_strings.h"

namespace {

// The compiled catalogues: installed beside the program's prefix or, while the program runs
// from its build tree (beside the tree's CMakeCache.txt), in that tree. The build tree's place
// is relative to the program's folder, so that an installed program names no build folder and
// never looks outside its prefix.
QString translationsDirectory() {
  const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  const QDir installed(here + QStringLiteral("../share/quillantra/translations"));
  if (installed.exists() ||
      !QFileInfo::exists(here + QStringLiteral(QUILLANTRA_BUILD_ROOT "/CMakeCache.txt")))
    return installed.path();
  return QDir::cleanPath(here + QStringLiteral(QUILLANTRA_BUILD_TRANSLATIONS_DIR));
}

void printError(const std::string& message) {
  std::fprintf(stderr, "error: %s\n", message.c_str());
}

// The offscreen platform says on standard error which window calls it does not support; a
// picture taken on it needs none of them, and the lines would read like a failure.
QtMessageHandler previousMessageHandler = nullptr;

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
  CLI::App cli{"Shows the plugin-management screen over plugin folders and a record file",
               "quillantra-plugin-manager"};
  quillantra::manager::PluginManagerOptions options;
  std::string select;
  std::string screenshot;
  cli.add_option("--builtin", options.builtInFolders, "Folder of built-in plugin folders")
      ->type_size(1)
      ->allow_extra_args(false);
  cli.add_option("--user", options.userFolders, "Folder of user-installed plugin folders")
      ->type_size(1)
      ->allow_extra_args(false);
  cli.add_option("--state", options.stateFile,
                 "Record file of the enabled plugins (JSON); missing means none");
  cli.add_option(
      "--trusted", options.trustedKeys,
      "Folder of trusted public keys (.pub) that name the signers of installed packages");
  cli.add_option("--select", select, "Identifier of the plugin to select");
  cli.add_option("--screenshot", screenshot,
                 "Render the window offscreen to this PNG file and exit");
  // Our options are read before the application exists (help and wrong usage need no
  // display), leaving out Qt's own, which the application takes.
  std::vector<std::string> ours;
  for (int i = argc - 1; i >= 1; --i) {
    const std::string arg(argv[i]);
    if (arg.starts_with("--") || !arg.starts_with("-")) {
      ours.push_back(arg);
      continue;
    }
    static const std::set<std::string> withValue = {"-style",         "-stylesheet",
                                                    "-platform",      "-platformpluginpath",
                                                    "-platformtheme", "-plugin",
                                                    "-session",       "-display",
                                                    "-geometry",      "-qwindowgeometry",
                                                    "-qwindowicon",   "-qwindowtitle",
                                                    "-title",         "-name",
                                                    "-qmljsdebugger"};
    // A value after a Qt option that takes one was pushed already: it is Qt's.
    if (withValue.contains(arg) && !ours.empty()) ours.pop_back();
  }
  try {
    cli.parse(ours);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }

  // A picture and the help need no display; Qt's own options (-style, -reverse, …) are taken
  // by the application below, before ours are read. A platform the user named stays, with its
  // screens and their scale: the picture is of the window as that screen shows it.
  if (!screenshot.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) {
    previousMessageHandler = qInstallMessageHandler(dropOffscreenChatter);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quillantra-plugin-manager"));
  QApplication::setOrganizationName(QStringLiteral("Quillantra"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillantra Plugin Manager"));

  quillantra::installQtLocalizedStrings(QLocale::system(), translationsDirectory());

  auto manager = quillantra::manager::PluginManager::open(options);
  if (!manager) {
    printError(manager.error());
    if (screenshot.empty()) {
      QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                            QString::fromStdString(manager.error()));
    }
    return 1;
  }
  auto& window = **manager;
  window.setWindowTitle(QString::fromStdString(
      quillantra::localizedString("Plugins", "Accessible name of the list of plugins")));
  quillantra::fitWindowToScreen(window, QSize(900, 560), QStringLiteral("manager"));
  // Selecting a plugin and the picture need the catalogue; the window alone shows at once.
  if (!select.empty() || !screenshot.empty()) window.waitForLoad();
  if (!select.empty() && !window.list().selectPlugin(quillantra::PluginIdentifier(select))) {
    printError("no plugin with the identifier \"" + select + "\" is loaded");
    return 1;
  }
  window.show();
  if (!screenshot.empty()) {
    QCoreApplication::processEvents();
    // In the screen's own pixels: at twice the scale, a window of 720 × 450 is 1 440 × 900.
    if (!window.grab().save(QString::fromStdString(screenshot), "PNG")) {
      printError(screenshot + ": cannot write the picture");
      return 1;
    }
    return 0;
  }
  const int code = QApplication::exec();
  quillantra::rememberWindowSize(window, QStringLiteral("manager"));
  return code;
}
