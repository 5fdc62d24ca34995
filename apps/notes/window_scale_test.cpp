// SPDX-License-Identifier: MIT
// The note app's windows at twice the scale on a 1 600 × 1 000 screen (the test's environment
// sets both): each opens inside the screen, and the Preferences' buttons can be reached.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <filesystem>

#include "main_window.h"
#include "notes_application.h"
#include "preferences_dialog.h"
#include "quillantra-qt/plugin_list_view_controller.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "support/temporary_folder.h"

namespace quillantra::notes {
namespace {

// Starts the application on copies of the example notes and plugins, opens the main window and
// then Preferences, and checks each against the available screen area. It then selects a plugin
// and scrolls to its buttons to see that they come fully into view. The order matters: the plugins
// must have loaded before one can be selected, and a window must be exposed before it is measured.
void expectInside(const QWidget& window, const QRect& available) {
  EXPECT_LE(window.width(), available.width() * 9 / 10) << window.metaObject()->className();
  EXPECT_LE(window.height(), available.height() * 9 / 10) << window.metaObject()->className();
}

TEST(WindowScale, TheAppsWindowsFitTheScreenAndThePreferencesButtonsCanBeReached) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  // QScreen::size() is in device-independent pixels, so the expected screen reports 800x500. If
  // all of it is available, a window may take up at most 720x450, less than the 960x600 that
  // Preferences asks for.
  ASSERT_EQ(screen->size() * 2, QSize(1600, 1000)) << "run on a 1600x1000 screen";
  const QRect available = screen->availableGeometry();

  testsupport::TemporaryFolder root;
  namespace fs = std::filesystem;
  // The app works on copies in a temporary folder, so whatever it writes there stays out of the
  // source tree.
  fs::copy(QUILLANTRA_SOURCE_DIR "/examples/notes", root.pathOf("notes"),
           fs::copy_options::recursive);
  fs::copy(QUILLANTRA_SOURCE_DIR "/examples/plugins", root.pathOf("plugins"),
           fs::copy_options::recursive);
  NotesApplication app(
      {QString::fromStdString(root.pathOf("notes")), QString::fromStdString(root.pathOf("plugins")),
       QString::fromStdString(root.pathOf("state/enabled.json"))},
      10, false);
  ASSERT_EQ(app.load(), std::nullopt);
  // load() may return while plugins are still loading, so this waits up to 30 seconds for them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.pluginsLoading(); }, 30000));
  MainWindow* window = app.newWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  expectInside(*window, available);

  window->showPreferences();
  auto* preferences = window->findChild<PreferencesDialog*>();
  ASSERT_NE(preferences, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences));
  expectInside(*preferences, available);
  ASSERT_TRUE(preferences->screen().selectPlugin(
      PluginIdentifier("org.quillantra.examples.merge-selected")));
  auto* detail = preferences->screen().pluginDetailViewController();
  auto* scroll = detail->findChild<QScrollArea*>("scrollArea");
  ASSERT_NE(scroll, nullptr);
  for (const char* name : {"uninstallButton", "enableButton"}) {
    auto* button = detail->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    scroll->ensureWidgetVisible(button);
    // Pending events are handled first, so that the position read below is the one after
    // scrolling.
    QCoreApplication::processEvents();
    // The button's rectangle is mapped into the dialog's coordinates and must lie wholly inside
    // it; isVisible() alone would also hold for a button scrolled out of view.
    EXPECT_TRUE(preferences->rect().contains(
        QRect(button->mapTo(preferences, QPoint(0, 0)), button->size())))
        << name;
  }
  preferences->close();
  window->close();
}

}  // namespace
}  // namespace quillantra::notes

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Sizes remembered from earlier runs stay out of it.
  quillantra::testsupport::TemporaryFolder settings;
  // Set before QApplication exists, so that Qt finds the temporary folder when it first looks up
  // its configuration path.
  qputenv("XDG_CONFIG_HOME", settings.pathOf("config").c_str());
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
