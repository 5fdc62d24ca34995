// SPDX-License-Identifier: MIT
#include "quillantra/host/catalogue_watcher.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>

#include "quillantra/host/plugin_folders.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

// The two ways a host watches the plugins: the tree as loaded elsewhere, or loaded and watched
// in one go (here on several threads).
enum class Watching { tree, loadWatched };

class CatalogueWatcherTest : public testing::TestWithParam<Watching> {};

INSTANTIATE_TEST_SUITE_P(Both, CatalogueWatcherTest,
                         testing::Values(Watching::tree, Watching::loadWatched),
                         [](const auto& info) {
                           return info.param == Watching::tree ? "Tree" : "LoadWatched";
                         });

// Each change on disk, and which of the record file and the plugins it concerns.
TEST_P(CatalogueWatcherTest, TellsRecordChangesFromPluginChangesAndIgnoresTheRest) {
  testsupport::TemporaryFolder root;
  root.write("state/enabled.json", "[]\n");
  // Without a manifest: a folder that fails to load, with a sub-folder.
  root.write("plugins/user/word-count/main.js", "a");
  root.write("plugins/user/word-count/lib/helper.js", "h");
  root.write("plugins/builtin/title-case/main.js", "t");
  root.write("plugins/user/joiner/manifest.json", testsupport::validManifestJson("com.ex.joiner"));
  root.write("plugins/user/joiner/main.js", "output.insert.text = 'j';");
  ::mkdir(root.pathOf("plugins/user/.trash").c_str(), 0755);
  const std::vector<std::string> builtIn = {root.pathOf("plugins/builtin")};
  const std::vector<std::string> user = {root.pathOf("plugins/user") + "/"};
  const std::vector<std::string> top = {builtIn[0], user[0]};
  auto watcher = CatalogueWatcher::make(root.pathOf("state/enabled.json"), top);
  ASSERT_TRUE(watcher) << watcher.error().describe();
  if (GetParam() == Watching::tree) {
    watcher->watch(pluginFolderTree(top));
  } else {
    const PluginFolders folders = watcher->loadWatched(builtIn, user, 4);
    ASSERT_EQ(folders.plugins.size(), 1u);
    EXPECT_EQ(folders.errors.size(), 2u);
    EXPECT_EQ(watcher->takeChanges(), CatalogueWatcher::Changes{}) << "loading changes nothing";
  }

  using Changes = CatalogueWatcher::Changes;
  struct Case {
    const char* what;
    std::function<void()> act;
    Changes expected;
  };
  const Case cases[] = {
      {"the record file replaced by another writer",
       [&] {
         root.write("state/.enabled.json.Ab12Cd", "[]\n");
         ASSERT_EQ(::rename(root.pathOf("state/.enabled.json.Ab12Cd").c_str(),
                            root.pathOf("state/enabled.json").c_str()),
                   0);
       },
       Changes{true, false}},
      {"a writer's temporary file alone", [&] { root.write("state/.enabled.json.Zz9", "["); },
       Changes{}},
      {"another file beside the records", [&] { root.write("state/other.txt", "x"); }, Changes{}},
      {"a plugin's script edited", [&] { root.write("plugins/user/word-count/main.js", "b"); },
       Changes{false, true}},
      {"a file in a plugin's sub-folder",
       [&] { root.write("plugins/user/word-count/lib/helper.js", "i"); }, Changes{false, true}},
      {"a built-in plugin edited", [&] { root.write("plugins/builtin/title-case/main.js", "u"); },
       Changes{false, true}},
      {"a loaded plugin's manifest edited",
       [&] {
         root.write("plugins/user/joiner/manifest.json",
                    testsupport::validManifestJson("com.ex.joiner", "Joiner"));
       },
       Changes{false, true}},
      {"a new plugin folder", [&] { ::mkdir(root.pathOf("plugins/user/new").c_str(), 0755); },
       Changes{false, true}},
      {"the trash beside the plugins",
       [&] { ::mkdir(root.pathOf("plugins/user/.trash-2").c_str(), 0755); }, Changes{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(watcher->takeChanges(), c.expected);
  }
}

// Loaded on several threads, the plugin folders come out as one thread loads them: in folder
// order, with the same errors and paths; folders that another load watched and this one no
// longer holds count no more.
TEST(CatalogueWatcher, LoadsAsOneThreadDoesAndForgetsFoldersGoneSince) {
  testsupport::TemporaryFolder root;
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "user/p" + std::to_string(100 + i);
    // Every fifth folder fails: no manifest.
    if (i % 5 != 0) {
      root.write(folder + "/manifest.json",
                 testsupport::validManifestJson("com.ex.p" + std::to_string(i)));
    }
    root.write(folder + "/main.js", "output.insert.text = 'x';");
  }
  root.write("builtin/b/manifest.json", testsupport::validManifestJson("com.ex.p1"));
  root.write("builtin/b/main.js", "");
  const std::vector<std::string> builtIn = {root.pathOf("builtin")};
  const std::vector<std::string> user = {root.pathOf("user"), root.pathOf("missing")};
  auto watcher = CatalogueWatcher::make("", {builtIn[0], user[0], user[1]});
  ASSERT_TRUE(watcher);
  const PluginFolders serial = loadPluginFolders(builtIn, user);
  const PluginFolders threaded = watcher->loadWatched(builtIn, user, 4);
  EXPECT_EQ(threaded.plugins, serial.plugins);
  EXPECT_EQ(threaded.errors, serial.errors);
  EXPECT_EQ(threaded.folderPaths, serial.folderPaths);
  EXPECT_EQ(threaded.allListed, serial.allListed);
  EXPECT_EQ(serial.errors.size(), 9u);  // eight folders and the missing one

  // A folder moved away keeps its kernel watch; once a load no longer holds its path, the
  // changes in it are no plugin's.
  ASSERT_EQ(::rename(root.pathOf("user/p101").c_str(), root.pathOf("elsewhere").c_str()), 0);
  (void)watcher->takeChanges();
  (void)watcher->loadWatched(builtIn, user, 4);
  root.write("elsewhere/main.js", "y");
  EXPECT_EQ(watcher->takeChanges(), CatalogueWatcher::Changes{});
  root.write("user/p102/main.js", "y");
  EXPECT_EQ(watcher->takeChanges(), (CatalogueWatcher::Changes{false, true}));
}

// A host without a record file watches only the plugins.
TEST(CatalogueWatcher, WithoutARecordFileOnlyThePluginsAreWatched) {
  testsupport::TemporaryFolder root;
  root.write("user/a/main.js", "a");
  auto watcher = CatalogueWatcher::make("", {root.pathOf("user")});
  ASSERT_TRUE(watcher);
  watcher->watch(pluginFolderTree({root.pathOf("user")}));
  root.write("user/a/main.js", "b");
  EXPECT_EQ(watcher->takeChanges(), (CatalogueWatcher::Changes{false, true}));
}

}  // namespace
}  // namespace quillantra
