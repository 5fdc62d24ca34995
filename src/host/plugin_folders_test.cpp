// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_folders.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "quillantra/host/internal/plugin_folder_loading.h"
#include "support/plugin_folder_fixture.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

// A host that watches as it loads relies on each folder being announced before it is read: a
// change made right after the announcement is in what is loaded (and one made later is seen by
// the watch). The hook here edits each plugin's title when it is announced; every plugin must
// come out with the edited title, in folder order, on one thread as on several, and only the
// folders that failed are named after their failure.
TEST(PluginFolderLoading, AnnouncesEachFolderBeforeReadingItOnOneThreadAsOnSeveral) {
  testsupport::TemporaryFolder root;
  // Every seventh folder fails: its manifest is no JSON.
  const std::set<std::string> failing = {"p13", "p20", "p27", "p34"};
  for (int n = 10; n < 40; ++n) {
    const std::string name = "p" + std::to_string(n);
    root.write("user/" + name + "/main.js", "");
    root.write("user/" + name + "/manifest.json",
               failing.contains(name) ? "{" : testsupport::validManifestJson("com.ex." + name));
  }
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const std::string edited = "Edited on " + std::to_string(threads) + " ";
    std::mutex lock;
    std::set<std::string> announced, failed;
    PluginFolderLoading loading;
    loading.threads = threads;
    loading.beforeReading = [&](const std::string& folder) {
      const std::string name = folder.substr(folder.rfind('/') + 1);
      {
        const std::lock_guard guard(lock);
        announced.insert(name);
      }
      if (!name.starts_with('p') || failing.contains(name)) return;
      root.write("user/" + name + "/manifest.json",
                 testsupport::validManifestJson("com.ex." + name, edited + name));
    };
    loading.afterFailure = [&](const std::string& folder) {
      const std::lock_guard guard(lock);
      failed.insert(folder.substr(folder.rfind('/') + 1));
    };
    const PluginFolders folders = loadPluginFolders({}, {root.pathOf("user")}, loading);
    std::vector<std::string> titles, expected;
    for (const auto& plugin : folders.plugins) titles.push_back(plugin.plugin().manifest().title());
    for (int n = 10; n < 40; ++n) {
      const std::string name = "p" + std::to_string(n);
      if (!failing.contains(name)) expected.push_back(edited + name);
    }
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(failed, failing);
    EXPECT_EQ(folders.errors.size(), failing.size());
    EXPECT_EQ(announced.size(), 31u);  // the user folder and its 30 plugin folders
    EXPECT_TRUE(announced.contains("user"));
  }
}

}  // namespace
}  // namespace quillantra
