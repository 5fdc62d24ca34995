// SPDX-License-Identifier: MIT
// The manager's window at twice the scale on a 1 600 × 1 000 screen (the test's environment
// sets both): it opens inside the screen and every control can be reached.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "plugin_manager.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra-qt/window_size.h"
#include "quillantra/host/record_file.h"
#include "quillantra/store/plugin_store.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

namespace quillantra::manager {
namespace {

TEST(WindowScale, TheManagerFitsTheScreenAndEveryButtonCanBeReached) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  ASSERT_EQ(screen->size() * 2, QSize(1600, 1000)) << "run on a 1600x1000 screen";

  // A plugin that needs re-enabling shows the most: the banner, Uninstall, Disable, Re-Enable.
  testsupport::TemporaryFolder root;
  testsupport::ManifestFields fields;
  fields.name = "beta";
  fields.title = "Beta";
  root.write("user/beta/manifest.json", testsupport::manifestJson(fields));
  root.write("user/beta/main.js", "output.insertText = 'b';");
  auto store = PluginStore::make(loadPluginFolders({}, {root.pathOf("user")}).plugins, {});
  store->enablePlugin(PluginIdentifier("beta"));
  ASSERT_TRUE(writeRecordFile(root.pathOf("enabled.json"), updatedRecords({}, store->all())));
  root.write("user/beta/main.js", "output.insertText = 'changed';");

  auto opened = PluginManager::open({{}, {root.pathOf("user")}, root.pathOf("enabled.json")});
  ASSERT_TRUE(opened) << opened.error();
  PluginManager& window = **opened;
  fitWindowToScreen(window, QSize(900, 560), QStringLiteral("manager"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loading(); }, 30000));
  ASSERT_TRUE(window.list().selectPlugin(PluginIdentifier("beta")));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const QRect available = screen->availableGeometry();
  EXPECT_LE(window.width(), available.width() * 9 / 10);
  EXPECT_LE(window.height(), available.height() * 9 / 10);
  const QSize smallest = window.minimumSizeHint();
  EXPECT_LE(smallest.width(), available.width());
  EXPECT_LE(smallest.height(), available.height());

  // Each button is inside the window, once the detail is scrolled to it where it must be.
  auto* detail = window.list().pluginDetailViewController();
  auto* scroll = detail->findChild<QScrollArea*>("scrollArea");
  ASSERT_NE(scroll, nullptr);
  for (const char* name : {"uninstallButton", "disableButton", "enableButton"}) {
    auto* button = detail->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    scroll->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
    const QRect shown(button->mapTo(&window, QPoint(0, 0)), button->size());
    EXPECT_TRUE(window.rect().contains(shown)) << name;
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        QRect(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size())))
        << name;
  }
}

}  // namespace
}  // namespace quillantra::manager

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Sizes remembered from earlier runs stay out of it.
  quillantra::testsupport::TemporaryFolder settings;
  qputenv("XDG_CONFIG_HOME", settings.pathOf("config").c_str());
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
