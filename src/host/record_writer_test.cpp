// SPDX-License-Identifier: MIT
#include "quillantra/host/record_writer.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "quillantra/host/enabled_files.h"
#include "quillantra/store/plugin_store.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Another program holding the record file's lock (the folder's flock) until released.
class HeldLock {
 public:
  explicit HeldLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A user folder of two plugins and a record file that enables one of them.
class RecordWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin("user/alpha", "com.example.alpha");
    plugin("user/beta", "com.example.beta");
    fs::create_directories(root_.pathOf("state"));
    load();
    auto store = PluginStore::make(folders_.plugins, {});
    store->enablePlugin(kBeta);
    ASSERT_TRUE(writeRecordFile(records(), updatedRecords({}, store->all())));
  }
  void plugin(const std::string& folder, const std::string& name) {
    testsupport::ManifestFields fields;
    fields.name = name;
    root_.write(folder + "/manifest.json", testsupport::manifestJson(fields));
    root_.write(folder + "/main.js", "output.insert.text = '" + folder + "';");
  }
  void load() { folders_ = loadPluginFolders({}, {root_.pathOf("user")}); }
  std::string records() const { return root_.pathOf("state/enabled.json"); }
  std::vector<std::string> recordedIds() const {
    std::vector<std::string> ids;
    const auto read = readRecordFile(records());
    EXPECT_TRUE(read);
    for (const auto& r : read.value_or(std::vector<InstalledPlugin>{})) {
      ids.push_back(r.id().rawValue());
    }
    return ids;
  }
  // The states of a store of the loaded plugins after enabling `id`: what a window's click on
  // Enable hands the writer.
  std::vector<PluginState> enabling(const PluginIdentifier& id) const {
    const auto before = readRecordFile(records()).value();
    auto store = PluginStore::make(folders_.plugins, before);
    store->enablePlugin(id);
    return statesChangedSince(before, store->all());
  }

  const PluginIdentifier kAlpha{"com.example.alpha"};
  const PluginIdentifier kBeta{"com.example.beta"};
  testsupport::TemporaryFolder root_;
  PluginFolders folders_;
};

// The race of a window that wrote its enable in the background and uninstalled on its own
// thread: with the lock held by another program, the enable waited, the uninstall took the
// lock first, and the enable then wrote the record back for a folder already in the trash.
// One writer runs them in the order given.
TEST_F(RecordWriterTest, AnUninstallGivenWhileAnEnableWaitsForTheLockComesAfterIt) {
  RecordWriter writer(records(), std::chrono::seconds(60));
  std::mutex mutex;
  std::vector<std::string> finished;
  auto held = std::make_unique<HeldLock>(root_.pathOf("state"));
  writer.change(enabling(kAlpha), folders_, [&](RecordWriter::Outcome outcome) {
    std::lock_guard lock(mutex);
    finished.push_back(outcome.error ? outcome.error->describe() : "enabled");
  });
  writer.uninstall(root_.pathOf("user/alpha"), kAlpha, [&](RecordWriter::Outcome outcome) {
    std::lock_guard lock(mutex);
    finished.push_back(outcome.error ? outcome.error->describe() : "uninstalled");
    EXPECT_EQ(outcome.trashedInto, root_.pathOf("user/.trash/alpha"));
  });
  EXPECT_EQ(writer.pending(), 2u);
  held->release();
  writer.waitUntilIdle();

  EXPECT_EQ(finished, (std::vector<std::string>{"enabled", "uninstalled"}));
  EXPECT_EQ(recordedIds(), std::vector<std::string>{"com.example.beta"});
  EXPECT_FALSE(fs::exists(root_.pathOf("user/alpha")));
  EXPECT_TRUE(fs::exists(root_.pathOf("user/.trash/alpha/main.js")));
  // The side file says nothing of the uninstalled plugin either.
  EXPECT_FALSE(readEnabledFiles(records()).contains("com.example.alpha"));
}

// An enable is written with the plugin's files in the side file under the same lock, and a
// change another writer made meanwhile stays.
TEST_F(RecordWriterTest, AChangeKeepsOtherWritersRecordsAndTheSideFileInStep) {
  const auto changed = enabling(kAlpha);
  // Another writer disables beta after the window built its store.
  ASSERT_TRUE(writeRecordFile(records(), {}));
  RecordWriter writer(records());
  std::optional<RecordWriter::Outcome> outcome;
  writer.change(changed, folders_, [&](RecordWriter::Outcome o) { outcome = std::move(o); });
  writer.waitUntilIdle();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(recordedIds(), std::vector<std::string>{"com.example.alpha"});
  EXPECT_EQ(outcome->records, readRecordFile(records()).value());
  const auto side = readEnabledFiles(records());
  ASSERT_TRUE(side.contains("com.example.alpha"));
  EXPECT_EQ(side.at("com.example.alpha").checksum,
            readRecordFile(records()).value()[0].checksum().value());
}

// A lock that stays held is the error, and the records are left as they were.
TEST_F(RecordWriterTest, ALockHeldLongerThanTheWaitWritesNothing) {
  const std::string before = contentOf(records());
  HeldLock held(root_.pathOf("state"));
  RecordWriter writer(records(), std::chrono::milliseconds(100));
  std::optional<RecordWriter::Outcome> outcome;
  writer.change(enabling(kAlpha), folders_,
                [&](RecordWriter::Outcome o) { outcome = std::move(o); });
  writer.waitUntilIdle();
  ASSERT_TRUE(outcome && outcome->error);
  EXPECT_EQ(outcome->error->describe(),
            records() + ": the record file is locked by another program");
  EXPECT_EQ(contentOf(records()), before);
  EXPECT_FALSE(fs::exists(enabledFilesPath(records())));
}

// Replacing a plugin on install uninstalls the old one as Uninstall does: its record goes, its
// folder to the trash, and the new one is not enabled without the user.
TEST_F(RecordWriterTest, AnInstallThatReplacesUninstallsTheOldPluginFirst) {
  RecordWriter writer(records());
  testsupport::TemporaryFolder source;
  testsupport::ManifestFields fields;
  fields.name = "com.example.beta";
  source.write("beta-2/manifest.json", testsupport::manifestJson(fields));
  source.write("beta-2/main.js", "output.insert.text = 'new';");
  InstallOptions options;
  options.userFolder = root_.pathOf("user");
  std::optional<RecordWriter::Outcome> outcome;
  writer.install(source.pathOf("beta-2"), options,
                 RecordWriter::Replacing{root_.pathOf("user/beta"), kBeta},
                 [&](RecordWriter::Outcome o) { outcome = std::move(o); });
  writer.waitUntilIdle();
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(outcome->error) << outcome->error->describe();
  ASSERT_TRUE(outcome->installed);
  EXPECT_EQ(outcome->trashedInto, root_.pathOf("user/.trash/beta"));
  EXPECT_EQ(contentOf(outcome->installed->folder + "/main.js"), "output.insert.text = 'new';");
  EXPECT_TRUE(recordedIds().empty());
  EXPECT_EQ(outcome->records, std::vector<InstalledPlugin>{});

  // Without the replacement the installer refuses the name, and nothing else moves.
  writer.install(source.pathOf("beta-2"), options, std::nullopt,
                 [&](RecordWriter::Outcome o) { outcome = std::move(o); });
  writer.waitUntilIdle();
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(std::get<PackageError>(outcome->error->kind).kind,
            PackageError::Kind::alreadyInstalled);
}

// Jobs given before the writer goes are still run: they are the user's changes.
TEST_F(RecordWriterTest, JobsGivenBeforeTheEndAreRun) {
  {
    RecordWriter writer(records());
    writer.change(enabling(kAlpha), folders_);
  }
  EXPECT_THAT(recordedIds(),
              ::testing::UnorderedElementsAre("com.example.alpha", "com.example.beta"));
}

}  // namespace
}  // namespace quillantra
