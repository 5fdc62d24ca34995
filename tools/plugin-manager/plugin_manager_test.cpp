// SPDX-License-Identifier: MIT
#include "plugin_manager.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "quillantra-qt/internal/qt_testing.h"
#include "quillantra-qt/plugin_view_controller.h"
#include "quillantra/host/enabled_files.h"
#include "quillantra/host/plugin_package.h"
#include "quillantra/host/record_file.h"
#include "quillantra/host/signing_key.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

namespace quillantra::manager {
namespace {

using testsupport::child;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// A built-in plugin "Alpha" and a user plugin "Beta", both disabled, and a record file that
// holds the record of a plugin not loaded here.
class PluginManagerTest : public testing::Test {
 protected:
  PluginManagerTest() {
    root_.write("builtin/alpha/manifest.json", testsupport::validManifestJson("alpha", "Alpha"));
    root_.write("builtin/alpha/main.js", "output.insertText = 'a';");
    root_.write("user/beta/manifest.json", testsupport::validManifestJson("beta", "Beta"));
    root_.write("user/beta/main.js", "output.insertText = 'b';");
    const std::string other = std::string(64, 'a');
    root_.write("enabled.json",
                R"([{"id": "elsewhere", "checksum": {"value": ")" + other + R"("}}])");
  }

  std::unique_ptr<PluginManager> open(std::chrono::milliseconds lockWait = kRecordFileLockWait) {
    auto manager = PluginManager::open({{root_.pathOf("builtin")},
                                        {root_.pathOf("user")},
                                        root_.pathOf("enabled.json"),
                                        lockWait});
    EXPECT_TRUE(manager) << (manager ? "" : manager.error());
    if (!manager) return nullptr;
    (*manager)->setConsent([this](QWidget*, const ConsentText& text) {
      consents_.push_back(text);
      return consentAnswer_;
    });
    (*manager)->resize(900, 560);
    (*manager)->show();
    waitForLoad(**manager);
    return std::move(*manager);
  }

  // Until the catalogue on its way from the loader is shown.
  static void waitForLoad(PluginManager& manager) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.loading(); }, 30000));
  }

  static QPushButton* button(PluginManager& manager, const char* name) {
    return child<QPushButton>(*manager.list().pluginDetailViewController(), name);
  }

  // Clicks the button and waits until the record change it made is written (or failed).
  static void click(PluginManager& manager, const char* name) {
    QTest::mouseClick(button(manager, name), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.writingRecords(); }, 30000));
  }

  static std::vector<std::string> shownEnabled(PluginManager& manager) {
    std::vector<std::string> ids;
    for (const auto& plugin : manager.list().viewModel().enabled()) {
      ids.push_back(plugin.id().rawValue());
    }
    return ids;
  }

  std::vector<std::string> recordedIds() {
    std::vector<std::string> ids;
    auto records = readRecordFile(root_.pathOf("enabled.json"));
    EXPECT_TRUE(records);
    if (records) {
      for (const auto& record : *records) ids.push_back(record.id().rawValue());
    }
    return ids;
  }

  QApplication& application_ = testsupport::application();
  testsupport::TemporaryFolder root_;
  std::vector<ConsentText> consents_;
  bool consentAnswer_ = true;
};

TEST_F(PluginManagerTest, EnableAndDisableWriteTheRecordFileAndKeepTheSelection) {
  auto manager = open();
  ASSERT_TRUE(manager);
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("beta")));
  click(*manager, "enableButton");
  EXPECT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere", "beta"}));
  EXPECT_EQ(manager->list().viewModel().enabled().size(), 1u);
  EXPECT_EQ(manager->list().selectedPlugin(), PluginIdentifier("beta"));
  EXPECT_FALSE(button(*manager, "disableButton")->isHidden());

  click(*manager, "disableButton");
  EXPECT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere"}));
  EXPECT_EQ(manager->list().selectedPlugin(), PluginIdentifier("beta"));
  EXPECT_TRUE(manager->message().isEmpty());
}

// Another writer (the command-line tool) disables alpha and enables gamma while the window is
// open; a click on beta's Enable applies only that to the file as it is then, and the window
// shows what the file holds.
TEST_F(PluginManagerTest, AClickKeepsAnotherWritersChangesAndShowsTheFile) {
  root_.write("user/gamma/manifest.json", testsupport::validManifestJson("gamma", "Gamma"));
  root_.write("user/gamma/main.js", "");
  auto manager = open();
  ASSERT_TRUE(manager);
  manager->list().selectPlugin(PluginIdentifier("alpha"));
  click(*manager, "enableButton");
  ASSERT_EQ(shownEnabled(*manager), std::vector<std::string>{"alpha"});

  // The other writer, through the window's watch or not: the click must not depend on it.
  auto records = readRecordFile(root_.pathOf("enabled.json")).value();
  const Plugin gamma = Plugin::load(Folder::atPath(root_.pathOf("user/gamma"))).value();
  std::erase_if(records, [](const InstalledPlugin& r) { return r.id().rawValue() == "alpha"; });
  records.push_back(InstalledPlugin(gamma.id(), gamma.checksum()));
  ASSERT_TRUE(writeRecordFile(root_.pathOf("enabled.json"), records));

  manager->list().selectPlugin(PluginIdentifier("beta"));
  click(*manager, "enableButton");
  EXPECT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere", "gamma", "beta"}));
  EXPECT_EQ(shownEnabled(*manager), (std::vector<std::string>{"beta", "gamma"}));
  EXPECT_TRUE(manager->message().isEmpty()) << manager->message().toStdString();
}

// The record file's folder is watched: a change that another writer makes by replacing the
// file shows without any click, again after the next replacement.
TEST_F(PluginManagerTest, AnotherWritersChangeShowsWithoutAClick) {
  auto manager = open();
  ASSERT_TRUE(manager);
  const Plugin alpha = Plugin::load(Folder::atPath(root_.pathOf("builtin/alpha"))).value();
  const Plugin beta = Plugin::load(Folder::atPath(root_.pathOf("user/beta"))).value();
  ASSERT_TRUE(writeRecordFile(root_.pathOf("enabled.json"),
                              {InstalledPlugin(alpha.id(), alpha.checksum())}));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return shownEnabled(*manager) == std::vector<std::string>{"alpha"}; }, 20000));
  ASSERT_TRUE(
      writeRecordFile(root_.pathOf("enabled.json"), {InstalledPlugin(beta.id(), beta.checksum())}));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return shownEnabled(*manager) == std::vector<std::string>{"beta"}; }, 20000));
}

// While another program holds the lock the window stays responsive; after the wait the click
// is refused with one line, nothing is written and the list shows the file's state again.
TEST_F(PluginManagerTest, AHeldLockIsAMessageAndWritesNothing) {
  const std::string before = contentOf(root_.pathOf("enabled.json"));
  auto manager = open(std::chrono::milliseconds(500));
  ASSERT_TRUE(manager);
  const int held = ::open(root_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  manager->list().selectPlugin(PluginIdentifier("beta"));
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  QTest::mouseClick(button(*manager, "enableButton"), Qt::LeftButton);
  // The click returned at once and the event loop goes on while the change waits.
  EXPECT_TRUE(manager->writingRecords());
  EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->writingRecords(); }, 30000));
  ::close(held);
  EXPECT_EQ(manager->message().toStdString(),
            root_.pathOf("enabled.json") + ": the record file is locked by another program");
  EXPECT_EQ(contentOf(root_.pathOf("enabled.json")), before);
  EXPECT_TRUE(shownEnabled(*manager).empty());

  // Once the lock is free a click goes through and the message goes.
  click(*manager, "enableButton");
  EXPECT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere", "beta"}));
  EXPECT_TRUE(manager->message().isEmpty());
}

TEST_F(PluginManagerTest, TheWindowShowsAtOnceAndSaysWhileThePluginsLoad) {
  // Loading happens off the window's thread: the window is there before the plugins, saying
  // so over the list; an explicit reload says so again while the rows shown stay usable.
  auto opened = PluginManager::open(
      {{root_.pathOf("builtin")}, {root_.pathOf("user")}, root_.pathOf("enabled.json")});
  ASSERT_TRUE(opened);
  PluginManager& manager = **opened;
  manager.show();
  auto* line = manager.findChild<QLabel*>("noMatchLabel");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(manager.loading());
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(), QString::fromUtf8("Loading plugins\u2026"));
  EXPECT_TRUE(manager.list().viewModel().disabled().empty());

  waitForLoad(manager);
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(manager.list().viewModel().disabled().size(), 2u);

  manager.reload();
  EXPECT_TRUE(line->isVisible());
  EXPECT_TRUE(manager.list().selectPlugin(PluginIdentifier("beta")));
  waitForLoad(manager);
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(manager.list().selectedPlugin(), PluginIdentifier("beta"));
}

TEST_F(PluginManagerTest, NothingIsWrittenWhileAFolderCannotBeListed) {
  const std::string before = contentOf(root_.pathOf("enabled.json"));
  auto manager = PluginManager::open({{root_.pathOf("builtin"), root_.pathOf("missing")},
                                      {root_.pathOf("user")},
                                      root_.pathOf("enabled.json")});
  ASSERT_TRUE(manager);
  waitForLoad(**manager);
  (*manager)->setConsent([](QWidget*, const ConsentText&) { return true; });
  (*manager)->list().selectPlugin(PluginIdentifier("beta"));
  (*manager)->list().pluginDetailViewController()->enablePlugin();
  EXPECT_EQ(contentOf(root_.pathOf("enabled.json")), before);
  EXPECT_TRUE((*manager)->list().viewModel().enabled().empty());
  EXPECT_TRUE((*manager)->message().contains("nothing was changed"));
  EXPECT_TRUE((*manager)->message().contains("missing"));
}

TEST_F(PluginManagerTest, ACorruptRecordFileIsOneClearErrorAndStaysAsItWas) {
  const std::string corrupt = R"([{"id": "alpha", "checksum": 7}])";
  root_.write("enabled.json", corrupt);
  auto manager = PluginManager::open(
      {{root_.pathOf("builtin")}, {root_.pathOf("user")}, root_.pathOf("enabled.json")});
  ASSERT_FALSE(manager);
  EXPECT_NE(manager.error().find("enabled.json"), std::string::npos) << manager.error();
  EXPECT_NE(manager.error().find("unchanged"), std::string::npos) << manager.error();
  EXPECT_EQ(contentOf(root_.pathOf("enabled.json")), corrupt);
}

TEST_F(PluginManagerTest, EditingAnEnabledPluginTurnsItIntoAWarning) {
  auto manager = open();
  ASSERT_TRUE(manager);
  manager->list().selectPlugin(PluginIdentifier("alpha"));
  click(*manager, "enableButton");
  ASSERT_EQ(manager->list().viewModel().enabled().size(), 1u);

  root_.write("builtin/alpha/main.js", "output.insertText = 'changed';");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return manager->list().viewModel().broken().size() == 1; }, 20000));
  EXPECT_EQ(manager->list().selectedPlugin(), PluginIdentifier("alpha"));
  EXPECT_EQ(button(*manager, "enableButton")->text(), "Re-Enable");

  // A plugin folder added while the window is open shows up too.
  root_.write("user/gamma/manifest.json", testsupport::validManifestJson("gamma", "Gamma"));
  root_.write("user/gamma/main.js", "");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return manager->list().viewModel().disabled().size() == 2; }, 20000));
}

TEST_F(PluginManagerTest, EnablingAsksFirstAndAReEnableSaysWhichFilesChanged) {
  auto manager = open();
  ASSERT_TRUE(manager);
  auto* detail = manager->list().pluginDetailViewController();
  manager->list().selectPlugin(PluginIdentifier("beta"));
  // A user plugin that came without a package: nothing vouches for it.
  EXPECT_EQ(detail->hostLines(), QStringList{"Not signed"});
  consentAnswer_ = false;
  QTest::mouseClick(button(*manager, "enableButton"), Qt::LeftButton);
  ASSERT_EQ(consents_.size(), 1u);
  EXPECT_EQ(consents_[0].lines(),
            (std::vector<std::string>{"Reads:", "  Nothing", "May Change:", "  Inserting Text"}));
  EXPECT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere"}));

  consentAnswer_ = true;
  QTest::mouseClick(button(*manager, "enableButton"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->writingRecords(); }, 20000));
  ASSERT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere", "beta"}));
  root_.write("user/beta/main.js", "output.insertText = 'changed';");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return manager->list().viewModel().broken().size() == 1; }, 20000));
  manager->list().selectPlugin(PluginIdentifier("beta"));
  EXPECT_EQ(detail->hostLines(), (QStringList{"Not signed", "main.js: content changed"}));
  if (const QByteArray folder = qgetenv("QUILLANTRA_SCREENSHOT_DIR"); !folder.isEmpty()) {
    QApplication::processEvents();
    manager->grab().save(QString::fromUtf8(folder) + QStringLiteral("/manager-changed-files.png"));
  }
  QTest::mouseClick(button(*manager, "enableButton"), Qt::LeftButton);
  ASSERT_EQ(consents_.size(), 3u);
  EXPECT_EQ(consents_[2].question, "Re-enable \u201CBeta\u201D?");
  EXPECT_EQ(consents_[2].sections.back().lines,
            std::vector<std::string>{"main.js: content changed"});
  EXPECT_EQ(manager->list().viewModel().enabled().size(), 1u);
}

TEST_F(PluginManagerTest, UninstallMovesAUserPluginIntoTheTrashOnceConfirmed) {
  auto manager = open();
  ASSERT_TRUE(manager);
  bool answer = false;
  int asked = 0;
  manager->setConfirmation([&](QWidget*, const PluginViewModel& plugin) {
    ++asked;
    EXPECT_EQ(plugin.title(), "Beta");
    return answer;
  });
  manager->list().selectPlugin(PluginIdentifier("beta"));
  QTest::mouseClick(button(*manager, "uninstallButton"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(exists(root_.pathOf("user/beta/main.js")));

  answer = true;
  click(*manager, "uninstallButton");
  waitForLoad(*manager);
  EXPECT_FALSE(exists(root_.pathOf("user/beta")));
  EXPECT_EQ(contentOf(root_.pathOf("user/.trash/beta/main.js")), "output.insertText = 'b';");
  EXPECT_TRUE(manager->list().viewModel().disabled().size() == 1);  // Alpha alone
  EXPECT_FALSE(manager->list().selectedPlugin());

  // A built-in plugin offers no uninstall, and a request for one changes nothing.
  manager->list().selectPlugin(PluginIdentifier("alpha"));
  EXPECT_TRUE(button(*manager, "uninstallButton")->isHidden());
  manager->list().pluginDetailViewController()->uninstallPlugin();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(exists(root_.pathOf("builtin/alpha/main.js")));
  EXPECT_FALSE(manager->message().isEmpty());
}

// A copy of Beta under another folder name: the later folder is the one shown, the detail says
// which it hides, and Uninstall disables Beta and moves exactly that folder.
TEST_F(PluginManagerTest, TwoFoldersOfOneNameShowTheOneInUseAndUninstallMovesIt) {
  root_.write("user/beta-copy/manifest.json", testsupport::validManifestJson("beta", "Beta"));
  root_.write("user/beta-copy/main.js", "output.insertText = 'copy';");
  auto manager = open();
  ASSERT_TRUE(manager);
  manager->setConfirmation([](QWidget*, const PluginViewModel&) { return true; });
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("beta")));
  click(*manager, "enableButton");
  ASSERT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere", "beta"}));
  auto* detail = manager->list().pluginDetailViewController();
  EXPECT_EQ(detail->hostLines(),
            (QStringList{QString::fromStdString("Loaded from " + root_.pathOf("user/beta-copy") +
                                                "; it hides " + root_.pathOf("user/beta") +
                                                ", which holds a plugin of the same name."),
                         "Not signed"}));

  click(*manager, "uninstallButton");
  waitForLoad(*manager);
  EXPECT_EQ(contentOf(root_.pathOf("user/.trash/beta-copy/main.js")),
            "output.insertText = 'copy';");
  EXPECT_TRUE(exists(root_.pathOf("user/beta/main.js")));
  // Disabled first: the record is gone, so the folder left behind (or one brought back from the
  // trash) is not enabled without the user.
  EXPECT_EQ(recordedIds(), (std::vector<std::string>{"elsewhere"}));
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("beta")));
  EXPECT_EQ(detail->hostLines(), QStringList{"Not signed"});
  EXPECT_EQ(manager->list().viewModel().enabled().size(), 0u);
}

// Another program holds the record file's lock while the user enables Beta and then uninstalls
// it. Both changes wait; once the lock is free they are written in the order made, so the
// enable's record never comes back after the folder went to the trash.
TEST_F(PluginManagerTest, AnUninstallWhileAnEnableWaitsForTheLockComesAfterIt) {
  auto manager = open(std::chrono::seconds(60));
  ASSERT_TRUE(manager);
  manager->setConfirmation([](QWidget*, const PluginViewModel&) { return true; });
  const int held = ::open(root_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Released from another thread, in case a step blocks this one while it waits for the lock.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(held);
  });
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("beta")));
  QTest::mouseClick(button(*manager, "enableButton"), Qt::LeftButton);
  QTest::mouseClick(button(*manager, "uninstallButton"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->writingRecords(); }, 30000));
  release.join();
  waitForLoad(*manager);

  EXPECT_EQ(recordedIds(), std::vector<std::string>{"elsewhere"});
  EXPECT_FALSE(exists(root_.pathOf("user/beta")));
  EXPECT_TRUE(exists(root_.pathOf("user/.trash/beta/main.js")));
  EXPECT_FALSE(readEnabledFiles(root_.pathOf("enabled.json")).contains("beta"));
  EXPECT_FALSE(manager->list().selectPlugin(PluginIdentifier("beta")));
}

// The plugin "gamma" in `source`, packed into gamma.qplugin beside it and signed by a new key,
// which is given back; nothing when the key or the package could not be made.
std::optional<SigningKey> packSignedGamma(testsupport::TemporaryFolder& source) {
  source.write("gamma/manifest.json", testsupport::validManifestJson("gamma", "Gamma"));
  source.write("gamma/main.js", "output.insertText = 'g';");
  auto key = SigningKey::generate();
  if (!key || !packPlugin(source.pathOf("gamma"), source.pathOf("gamma.qplugin"), &*key)) return {};
  return std::move(*key);
}

// Relative luminance of a colour, for the contrast of drawn text (WCAG 2).
double luminance(QColor color) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

// The provenance line as the user sees it: the label is in the detail with the host's text, it
// lies wholly inside the window, and the window's picture shows readable text there (pixels of
// at least 3:1 against the region's background), not an empty or hidden label.
TEST_F(PluginManagerTest, TheProvenanceLineIsDrawnInTheDetail) {
  auto manager = open();
  ASSERT_TRUE(manager);
  testsupport::TemporaryFolder source;
  const auto key = packSignedGamma(source);
  ASSERT_TRUE(key);
  ASSERT_TRUE(manager->installPluginFrom(QString::fromStdString(source.pathOf("gamma.qplugin"))))
      << manager->message().toStdString();
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("gamma")));
  QApplication::processEvents();

  const QString expected =
      QString::fromStdString("Signed by an unknown key (" + key->publicKey().fingerprint() + ")");
  QTextEdit* line = nullptr;
  for (auto* label : manager->findChildren<QTextEdit*>("hostLine")) {
    if (label->toPlainText() == expected) line = label;
  }
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->isVisible());
  const QRect place(line->mapTo(manager.get(), QPoint(0, 0)), line->size());
  ASSERT_TRUE(manager->rect().contains(place)) << place.x() << "," << place.y();

  const QImage picture = manager->grab().toImage();
  if (const QByteArray folder = qgetenv("QUILLANTRA_SCREENSHOT_DIR"); !folder.isEmpty()) {
    picture.save(QString::fromUtf8(folder) + QStringLiteral("/manager-provenance.png"));
  }
  const double scale = picture.devicePixelRatio();
  std::map<QRgb, int> counts;
  for (int y = place.top(); y <= place.bottom(); ++y) {
    for (int x = place.left(); x <= place.right(); ++x) {
      ++counts[picture.pixel(int(x * scale), int(y * scale))];
    }
  }
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  int readable = 0;
  const double back = luminance(QColor(background));
  for (const auto& [rgb, count] : counts) {
    const double fore = luminance(QColor(rgb));
    if ((std::max(fore, back) + 0.05) / (std::min(fore, back) + 0.05) >= 3.0) readable += count;
  }
  // A line of some forty characters draws hundreds of such pixels; an empty one none.
  EXPECT_GT(readable, 100);
}

// Install Plugin… takes a package or a folder through the installer's checks, asks before it
// replaces a plugin of the same name, and refuses a built-in one's name, writing nothing.
TEST_F(PluginManagerTest, InstallPluginTakesPackagesAndFoldersWithTheInstallersChecks) {
  auto manager = open();
  ASSERT_TRUE(manager);
  testsupport::TemporaryFolder source;
  const auto key = packSignedGamma(source);
  ASSERT_TRUE(key);
  QString chosen = QString::fromStdString(source.pathOf("gamma.qplugin"));
  manager->setSourceChooser([&](QWidget*) { return chosen; });

  QTest::mouseClick(child<QPushButton>(*manager, "installPluginButton"), Qt::LeftButton);
  EXPECT_EQ(manager->message(), "");
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("gamma")));
  EXPECT_EQ(manager->list().pluginDetailViewController()->hostLines(),
            QStringList{QString::fromStdString("Signed by an unknown key (" +
                                               key->publicKey().fingerprint() + ")")});
  EXPECT_EQ(contentOf(root_.pathOf("user/gamma/main.js")), "output.insertText = 'g';");

  // A folder of Beta's name: refused unless the user lets it replace Beta, which then goes as
  // Uninstall would.
  source.write("beta-2/manifest.json", testsupport::validManifestJson("beta", "Beta"));
  source.write("beta-2/main.js", "output.insertText = 'b2';");
  int asked = 0;
  bool replace = false;
  manager->setReplaceQuestion([&](QWidget*, const QString& title) {
    ++asked;
    EXPECT_EQ(title, "Beta");
    return replace;
  });
  EXPECT_FALSE(manager->installPluginFrom(QString::fromStdString(source.pathOf("beta-2"))));
  EXPECT_EQ(manager->message(),
            "The plugin was not installed: \u201CBeta\u201D is installed under the same name.");
  EXPECT_EQ(contentOf(root_.pathOf("user/beta/main.js")), "output.insertText = 'b';");
  replace = true;
  EXPECT_TRUE(manager->installPluginFrom(QString::fromStdString(source.pathOf("beta-2"))));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(contentOf(root_.pathOf("user/.trash/beta/main.js")), "output.insertText = 'b';");
  const auto folder = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(root_.pathOf("user"))) {
      if (contentOf(entry.path().string() + "/main.js") == "output.insertText = 'b2';") {
        return entry.path().string();
      }
    }
    return std::string();
  }();
  EXPECT_FALSE(folder.empty());

  // What the installer refuses leaves the user folder as it was, with the reason shown.
  const struct {
    const char* what;
    std::function<std::string()> make;
    const char* reason;
  } refusals[] = {
      {"the name of a built-in plugin",
       [&] {
         source.write("alpha/manifest.json", testsupport::validManifestJson("alpha", "Alpha"));
         source.write("alpha/main.js", "output.insertText = 'x';");
         return source.pathOf("alpha");
       },
       "The plugin was not installed: \u201CAlpha\u201D is built in under the same name."},
      {"no package",
       [&] {
         source.write("broken.qplugin", "not an archive");
         return source.pathOf("broken.qplugin");
       },
       "The plugin was not installed: "},
      {"a folder that does not load",
       [&] {
         source.write("empty/main.js", "");
         return source.pathOf("empty");
       },
       "The plugin was not installed: "},
  };
  const auto before = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_.pathOf("user"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto listed = before();
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    EXPECT_FALSE(manager->installPluginFrom(QString::fromStdString(refusal.make())));
    EXPECT_TRUE(manager->message().startsWith(QString::fromUtf8(refusal.reason)))
        << manager->message().toStdString();
    EXPECT_EQ(before(), listed);
  }
}

TEST_F(PluginManagerTest, RecordedShortcutsAreKeptInTheManagersOwnFile) {
  // Esc, stored by hand for Alpha, may not be a shortcut: dropped at start, Alpha named.
  const std::string file = root_.pathOf("quillantra-plugin-manager.ini");
  root_.write("quillantra-plugin-manager.ini", "[shortcuts]\nalpha=Esc\n");
  auto manager = open();
  ASSERT_TRUE(manager);
  EXPECT_THAT(manager->message().toStdString(),
              testing::HasSubstr("Unsafe shortcuts were removed from \u201CAlpha\u201D"));
  EXPECT_THAT(contentOf(file), testing::Not(testing::HasSubstr("alpha")));

  const auto record = [&](const char* id, int key) {
    EXPECT_TRUE(manager->list().selectPlugin(PluginIdentifier(id)));
    if (button(*manager, "enableButton")->isVisible()) click(*manager, "enableButton");
    auto* recorder = child<QKeySequenceEdit>(*manager->list().pluginDetailViewController(),
                                             "shortcutRecordView");
    recorder->setFocus();
    QTest::keyClick(recorder, static_cast<Qt::Key>(key), Qt::ControlModifier);
    return recorder;
  };
  record("beta", Qt::Key_J);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return contentOf(file).find("beta=Ctrl+J") != std::string::npos; }, 20000));
  // Beta's combination is refused for Alpha, with Beta named under the field.
  QKeySequenceEdit* recorder = record("alpha", Qt::Key_J);
  EXPECT_TRUE(recorder->keySequence().isEmpty());
  EXPECT_EQ(child<QLabel>(*manager->list().pluginDetailViewController(), "shortcutMessage")->text(),
            QString::fromUtf8("Already used by \u201CBeta\u201D."));
  // Selecting another plugin and coming back, or opening the window again, keeps it.
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("beta")));
  EXPECT_EQ(recorder->keySequence(), QKeySequence("Ctrl+J"));
  manager.reset();
  manager = open();
  ASSERT_TRUE(manager->list().selectPlugin(PluginIdentifier("beta")));
  EXPECT_EQ(
      child<QKeySequenceEdit>(*manager->list().pluginDetailViewController(), "shortcutRecordView")
          ->keySequence(),
      QKeySequence("Ctrl+J"));
  EXPECT_TRUE(manager->message().isEmpty());
}

}  // namespace
}  // namespace quillantra::manager
