// SPDX-License-Identifier: MIT
#include "quillantra/host/enabled_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quillantra/host/record_file.h"
#include "quillantra/store/plugin_store.h"
#include "support/plugin_folder_fixture.h"

namespace quillantra {
namespace {

// Checks, on real files in temporary folders, that the side file kept beside the record file can
// tell which files of an enabled plugin have changed since. The fixture writes two plugins with
// fixed file times; enable() loads, enables and saves both files, and changesOf() reads them back
// and compares them with the folder as it is then. The two share only what is on disk, since each
// builds its own store, so every call acts like a fresh run of a host. A test therefore enables
// first, edits the plugin's files next and asks last.
void setTime(const std::string& path, std::int64_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A user plugin folder holding plugins, a record file beside it, and the store over both.
class EnabledFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"com.example.one", "com.example.two"}) {
      plugins_.write(std::string(name) + "/manifest.json", testsupport::validManifestJson(name));
      plugins_.write(std::string(name) + "/main.js", "output.insertText = 'a';");
      plugins_.write(std::string(name) + "/notes.txt", "same");
      for (const char* file : {"/manifest.json", "/main.js", "/notes.txt"}) {
        // One fixed time in the past, so that a later write by a test, or a setTime to 1700000000,
        // is sure to leave a different modification time.
        setTime(plugins_.pathOf(std::string(name) + file), 1600000000);
      }
    }
  }

  // Loads the folder, enables the plugins as one writer would, and writes both files.
  void enable(const std::vector<std::string>& names) {
    // Held until the function returns, so that reading the earlier records and writing both files
    // count as one step against other writers.
    const auto lock = RecordFileLock::acquire(state_);
    ASSERT_TRUE(lock);
    const auto earlier = readRecordFile(state_);
    ASSERT_TRUE(earlier);
    const PluginFolders folders = loadPluginFolders({}, {plugins_.path()});
    const auto store = PluginStore::make(folders.plugins, *earlier);
    for (const auto& name : names) store->enablePlugin(PluginIdentifier(name));
    const auto records = updatedRecords(*earlier, store->all());
    ASSERT_TRUE(writeRecordFile(state_, records));
    // Takes the very records just written: an entry of the side file speaks for a plugin only
    // while it matches that plugin's record.
    ASSERT_TRUE(keepEnabledFilesInStep(state_, records, folders));
  }

  std::vector<FileChange> changesOf(const std::string& name) {
    const auto records = readRecordFile(state_);
    const PluginFolders folders = loadPluginFolders({}, {plugins_.path()});
    const auto store = PluginStore::make(folders.plugins, *records);
    for (const auto& state : store->all()) {
      if (state.id() == PluginIdentifier(name)) {
        return changesSinceEnabled(readEnabledFiles(state_), state, folders);
      }
    }
    // An empty list also means "no changes", so a plugin that did not load must fail the test here
    // instead of passing for an unchanged one.
    ADD_FAILURE() << name << " not loaded";
    return {};
  }

  testsupport::TemporaryFolder plugins_;
  testsupport::TemporaryFolder stateFolder_;
  // Must stay declared after stateFolder_, since members are initialised in declaration order and
  // this path is built from it.
  const std::string state_ = stateFolder_.pathOf("state.json");
};

TEST_F(EnabledFilesTest, SaysPerFileWhatChanged) {
  enable({"com.example.one"});
  EXPECT_EQ(enabledFilesPath(state_), stateFolder_.pathOf("state.files.json"));
  EXPECT_TRUE(changesOf("com.example.one").empty());

  const std::string folder = plugins_.pathOf("com.example.one/");
  plugins_.write("com.example.one/main.js", "output.insertText = 'b';");
  // Touched here and removed below, the file is expected once, as removed.
  setTime(folder + "notes.txt", 1700000000);
  ::unlink((folder + "manifest.json").c_str());
  plugins_.write("com.example.one/manifest.json",
                 testsupport::validManifestJson("com.example.one"));
  // Puts back the time from SetUp. The manifest is now a new file with the same bytes and time,
  // and the list below leaves it out; with another time it would count as touched.
  setTime(folder + "manifest.json", 1600000000);
  plugins_.write("com.example.one/added.txt", "new");
  ::unlink((folder + "notes.txt").c_str());
  plugins_.write("com.example.one/other.txt", "x");

  // Whole vectors are compared, so order matters: the entries come by file name, not in the order
  // of the edits.
  EXPECT_EQ(changesOf("com.example.one"),
            (std::vector<FileChange>{{"added.txt", FileChange::Kind::added},
                                     {"main.js", FileChange::Kind::contentChanged},
                                     {"notes.txt", FileChange::Kind::removed},
                                     {"other.txt", FileChange::Kind::added}}));
}

TEST_F(EnabledFilesTest, TellsAFileOnlyTouched) {
  enable({"com.example.one"});
  // The bytes stay "same" and only the time moves, so the answer depends on comparing content as
  // well as times.
  setTime(plugins_.pathOf("com.example.one/notes.txt"), 1700000000);
  EXPECT_EQ(changesOf("com.example.one"),
            (std::vector<FileChange>{{"notes.txt", FileChange::Kind::onlyTouched}}));
  EXPECT_EQ((FileChange{"notes.txt", FileChange::Kind::onlyTouched}).text(),
            "notes.txt: only touched");
}

TEST_F(EnabledFilesTest, AnOldRecordWithoutSideDataCannotSayMore) {
  enable({"com.example.one"});
  ::unlink(enabledFilesPath(state_).c_str());
  plugins_.write("com.example.one/main.js", "changed");
  // main.js did change, but nothing is left to compare it with: an empty list is no proof that the
  // plugin is unchanged.
  EXPECT_TRUE(changesOf("com.example.one").empty());
}

TEST_F(EnabledFilesTest, AnotherWriterKeepsTheOtherPluginsSideData) {
  enable({"com.example.one"});
  const auto first = readEnabledFiles(state_);
  ASSERT_EQ(first.size(), 1u);
  // A second writer, in its own run, enables the other plugin.
  enable({"com.example.two"});
  const auto both = readEnabledFiles(state_);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both.at("com.example.one"), first.at("com.example.one"));

  // A writer that knows nothing of the side file re-enables a changed plugin: the old entry
  // no longer matches its record and says nothing.
  plugins_.write("com.example.one/main.js", "changed");
  // Loaded after the edit, so that the store enables the plugin with its changed main.js.
  const PluginFolders folders = loadPluginFolders({}, {plugins_.path()});
  const auto store = PluginStore::make(folders.plugins, *readRecordFile(state_));
  store->enablePlugin(PluginIdentifier("com.example.one"));
  // Only the record file is written, which leaves the side file with the entry for the earlier
  // content.
  ASSERT_TRUE(writeRecordFile(state_, updatedRecords(*readRecordFile(state_), store->all())));
  plugins_.write("com.example.one/main.js", "changed again");
  EXPECT_TRUE(changesOf("com.example.one").empty());

  // Disabling drops the plugin's entry.
  const auto records = readRecordFile(state_);
  const auto again = PluginStore::make(folders.plugins, *records);
  again->disablePlugin(PluginIdentifier("com.example.two"));
  const auto written = updatedRecords(*records, again->all());
  ASSERT_TRUE(writeRecordFile(state_, written));
  // Even with an empty last argument the call prunes: the entry goes because of what the written
  // records say.
  ASSERT_TRUE(updateEnabledFiles(state_, written, {}));
  EXPECT_FALSE(readEnabledFiles(state_).contains("com.example.two"));
}

}  // namespace
}  // namespace quillantra
