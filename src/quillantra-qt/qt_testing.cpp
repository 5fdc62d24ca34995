// SPDX-License-Identifier: MIT
#include "quillantra-qt/internal/qt_testing.h"

#include <gtest/gtest.h>

namespace quillantra::testsupport {

// Supplies widget tests with one QApplication, built on the first call and shared by later ones,
// and with view models whose remaining fields hold fixed sample values.
QApplication& application() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must outlive this lambda.
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

PluginViewModel viewModel(const std::string& id, PluginViewModel::Enablement enablement,
                          const std::string& title, bool isDeletable) {
  // An empty title falls back to the id.
  return PluginViewModel(PluginIdentifier(id), title.empty() ? id : title, {"Ada"}, "A description",
                         "1.0.0", "Mar 4, 2021", isDeletable, enablement,
                         {PluginViewModel::Input::allNotes},
                         {PluginViewModel::Output::insertText()});
}

}  // namespace quillantra::testsupport
