// SPDX-License-Identifier: MIT
#include "quillantra/host/catalogue_watcher.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <functional>

#include "quillantra/host/plugin_folders.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

// Each change on disk, and which of the record file and the plugins it concerns.
TEST(CatalogueWatcher, TellsRecordChangesFromPluginChangesAndIgnoresTheRest) {
  testsupport::TemporaryFolder root;
  root.write("state/enabled.json", "[]\n");
  root.write("plugins/user/word-count/main.js", "a");
  root.write("plugins/user/word-count/lib/helper.js", "h");
  root.write("plugins/builtin/title-case/main.js", "t");
  ::mkdir(root.pathOf("plugins/user/.trash").c_str(), 0755);
  const std::vector<std::string> top = {root.pathOf("plugins/builtin"),
                                        root.pathOf("plugins/user") + "/"};
  auto watcher = CatalogueWatcher::make(root.pathOf("state/enabled.json"), top);
  ASSERT_TRUE(watcher) << watcher.error().describe();
  watcher->watch(pluginFolderTree(top));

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
