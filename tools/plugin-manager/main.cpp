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
#include <string>
#include <vector>

#include "plugin_manager.h"
#include "quillantra-qt/qt_localized_strings.h"

namespace {

// The compiled catalogues: installed beside the program's prefix, or in the build tree.
QString translationsDirectory() {
  const QDir installed(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/../share/quillantra/translations"));
  if (installed.exists()) return installed.path();
  return QStringLiteral(QUILLANTRA_BUILD_TRANSLATIONS_DIR);
}

void printError(const std::string& message) {
  std::fprintf(stderr, "error: %s\n", message.c_str());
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
  cli.add_option("--select", select, "Identifier of the plugin to select");
  cli.add_option("--screenshot", screenshot,
                 "Render the window offscreen to this PNG file and exit");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }

  // A picture needs no display.
  if (!screenshot.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quillantra-plugin-manager"));
  quillantra::installQtLocalizedStrings(QLocale::system(), translationsDirectory());

  auto manager = quillantra::manager::PluginManager::open(options);
  if (!manager) {
    printError(manager.error());
    if (screenshot.empty()) {
      QMessageBox::critical(nullptr, QStringLiteral("quillantra-plugin-manager"),
                            QString::fromStdString(manager.error()));
    }
    return 1;
  }
  auto& window = **manager;
  window.setWindowTitle(QStringLiteral("Plugins"));
  window.resize(900, 560);
  if (!select.empty() && !window.list().selectPlugin(quillantra::PluginIdentifier(select))) {
    printError("no plugin with the identifier \"" + select + "\" is loaded");
    return 1;
  }
  window.show();
  if (!screenshot.empty()) {
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(screenshot), "PNG")) {
      printError(screenshot + ": cannot write the picture");
      return 1;
    }
    return 0;
  }
  return QApplication::exec();
}
