// SPDX-License-Identifier: MIT
// The manager's window driven from the keyboard on a real X server (the wrapper starts a
// private one): only there does the keyboard focus move, windows get activated and Tab follow
// the platform's rules, so the offscreen tests cannot show where the focus goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequenceEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "plugin_manager.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra/host/record_file.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

// Failures show texts as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace quillantra::manager {
namespace {

// Generous: a loaded machine under a sanitizer may take seconds to map and focus a window.
constexpr int kWaitMilliseconds = 30000;

// The plugin "Beta" in a user folder, enabled, in a window that has the keyboard's focus.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    root_.write("user/beta/manifest.json", testsupport::validManifestJson("beta", "Beta"));
    root_.write("user/beta/main.js", "output.insertText = 'b';");
    root_.write("user/gamma/manifest.json", testsupport::validManifestJson("gamma", "Gamma"));
    root_.write("user/gamma/main.js", "output.insertText = 'g';");
    auto manager = PluginManager::open({{}, {root_.pathOf("user")}, root_.pathOf("enabled.json")});
    ASSERT_TRUE(manager) << manager.error();
    manager_ = std::move(*manager);
    manager_->setConsent([](QWidget*, const ConsentText&) { return true; });
    manager_->resize(900, 560);
    manager_->show();
    QApplication::setActiveWindow(manager_.get());
    manager_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(manager_.get(), kWaitMilliseconds));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager_->loading(); }, kWaitMilliseconds));
    ASSERT_TRUE(manager_->list().selectPlugin(PluginIdentifier("beta")));
    press(button("enableButton"), Qt::Key_Space);
  }

  QPushButton* button(const char* name) const {
    auto* found = manager_->list().pluginDetailViewController()->findChild<QPushButton*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // The name of the widget with the keyboard's focus; a widget's unnamed inner part (the
  // recorder's line edit) counts as the widget.
  static QString focusName() {
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
      if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")) {
        return widget->objectName();
      }
    }
    return QStringLiteral("(none)");
  }

  // Presses the key on the focused widget, as the keyboard does, and waits for the record
  // change it makes.
  void press(QWidget* target, Qt::Key key) {
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); }, kWaitMilliseconds));
    QTest::keyClick(target, key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager_->writingRecords(); }, kWaitMilliseconds));
    QCoreApplication::processEvents();
  }

  // The focus's stops from the filter field, Tab by Tab, until it is back there.
  std::vector<QString> tabStops() {
    QWidget* filter = manager_->findChild<QWidget*>("filterField");
    filter->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return filter->hasFocus(); }, kWaitMilliseconds));
    std::vector<QString> stops{focusName()};
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (focusName() == stops.front()) break;
      stops.push_back(focusName());
    }
    return stops;
  }

  std::vector<std::string> recordedIds() {
    std::vector<std::string> ids;
    const auto records = readRecordFile(root_.pathOf("enabled.json"));
    EXPECT_TRUE(records);
    if (records) {
      for (const auto& record : *records) ids.push_back(record.id().rawValue());
    }
    return ids;
  }

  testsupport::TemporaryFolder root_;
  std::unique_ptr<PluginManager> manager_;
};

TEST_F(KeyboardTest, TabFollowsWhatIsSeenWithNoInvisibleStop) {
  const std::vector<QString> enabled{"filterField",     "tableView",     "shortcutRecordView",
                                     "uninstallButton", "disableButton", "installPluginButton"};
  EXPECT_EQ(tabStops(), enabled);
  press(button("disableButton"), Qt::Key_Space);
  // A disabled plugin's recorder is disabled too, and no stop.
  const std::vector<QString> disabled{"filterField", "tableView", "uninstallButton", "enableButton",
                                      "installPluginButton"};
  EXPECT_EQ(tabStops(), disabled);
}

TEST_F(KeyboardTest, EnterReturnAndSpaceEachPressTheFocusedButtonAndTheFocusStaysInPlace) {
  // Disable and Enable take turns in one place; each key presses the one focused there, and the
  // focus stays on the one that took its place.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    ASSERT_EQ(recordedIds(), std::vector<std::string>{"beta"});
    QPushButton* disable = button("disableButton");
    const QPoint place = disable->mapTo(manager_.get(), QPoint(0, 0));
    press(disable, key);
    EXPECT_TRUE(recordedIds().empty());
    QPushButton* enable = button("enableButton");
    EXPECT_TRUE(enable->isVisible());
    EXPECT_EQ(focusName(), "enableButton");
    EXPECT_EQ(enable->mapTo(manager_.get(), QPoint(0, 0)).x() + enable->width(),
              place.x() + disable->width());

    press(enable, key);
    EXPECT_EQ(recordedIds(), std::vector<std::string>{"beta"});
    EXPECT_EQ(focusName(), "disableButton");
  }
}

TEST_F(KeyboardTest, AReEnableKeepsTheFocusOnTheButtonNowInItsPlace) {
  root_.write("user/beta/main.js", "output.insertText = 'changed';");
  manager_->reload();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !manager_->loading(); }, kWaitMilliseconds));
  ASSERT_TRUE(manager_->list().selectPlugin(PluginIdentifier("beta")));
  QPushButton* reEnable = button("enableButton");
  ASSERT_TRUE(reEnable->isVisible());
  ASSERT_TRUE(button("disableButton")->isVisible());
  press(reEnable, Qt::Key_Space);
  EXPECT_FALSE(button("enableButton")->isVisible());
  EXPECT_EQ(focusName(), "disableButton");
  EXPECT_EQ(manager_->list().selectedPlugin(), PluginIdentifier("beta"));
}

TEST_F(KeyboardTest, TheFirstArrowKeyInAListWithNothingSelectedSelectsTheFirstPlugin) {
  // A window opens with the list focused and nothing selected: Down (or Up) selects the first
  // plugin, past the group header, rather than the one after it.
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    manager_.reset();
    auto opened = PluginManager::open({{}, {root_.pathOf("user")}, root_.pathOf("enabled.json")});
    ASSERT_TRUE(opened) << opened.error();
    manager_ = std::move(*opened);
    manager_->show();
    QApplication::setActiveWindow(manager_.get());
    manager_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(manager_.get(), kWaitMilliseconds));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager_->loading(); }, kWaitMilliseconds));
    auto* list = manager_->findChild<QListView*>("tableView");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, kWaitMilliseconds));
    EXPECT_FALSE(manager_->list().selectedPlugin());
    QTest::keyClick(list, key);
    EXPECT_EQ(manager_->list().selectedPlugin(), PluginIdentifier("beta"));
  }
}

TEST_F(KeyboardTest, ADoubleClickOnDisableDisablesOnceAndLeavesItDisabled) {
  // The first click swaps Disable for Enable under the pointer; the second press of the
  // double-click was never aimed at Enable.
  int writes = 0;
  QObject::connect(manager_.get(), &PluginManager::recordsWritten, [&] { ++writes; });
  // Through the window, as the pointer does: each press goes to the widget under it then.
  QPushButton* disable = button("disableButton");
  const QPoint centre = disable->mapTo(manager_.get(), disable->rect().center());
  QTest::mouseDClick(manager_->windowHandle(), Qt::LeftButton, {}, centre);
  // Every write a press starts is on its way before the press is handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !manager_->writingRecords(); }, kWaitMilliseconds));
  EXPECT_TRUE(recordedIds().empty());
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(button("enableButton")->isVisible());
}

}  // namespace
}  // namespace quillantra::manager

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The platform comes from the wrapper (xcb on its private X server).
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
