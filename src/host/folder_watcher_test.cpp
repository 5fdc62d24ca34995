// SPDX-License-Identifier: MIT
#include "quillantra/host/folder_watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "quillantra/host/plugin_folders.h"
#include "support/temporary_folder.h"

namespace quillantra {
namespace {

bool mentions(const std::vector<FolderWatcher::Change>& changes, const std::string& folder,
              const std::string& name) {
  return std::find(changes.begin(), changes.end(), FolderWatcher::Change{folder, name}) !=
         changes.end();
}

// Each way a plugin's files change is seen by the one watch on its folder, without a watch on
// any file: an append to main.js that keeps the file open included.
TEST(FolderWatcher, OneWatchOnAFolderSeesEveryKindOfChangeOfItsEntries) {
  testsupport::TemporaryFolder root;
  root.write("plugin/main.js", "a");
  root.write("plugin/manifest.json", "{}");
  root.write("elsewhere/moved.js", "m");
  const std::string folder = root.pathOf("plugin");
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string name;
  };
  const Case cases[] = {
      {"append",
       [&] {
         const int fd = ::open(root.pathOf("plugin/main.js").c_str(), O_WRONLY | O_APPEND);
         ASSERT_EQ(::write(fd, "b", 1), 1);
         ::close(fd);
       },
       "main.js"},
      {"touch",
       [&] { ASSERT_EQ(::utimensat(AT_FDCWD, root.pathOf("plugin/main.js").c_str(), nullptr, 0), 0); },
       "main.js"},
      {"mode", [&] { ASSERT_EQ(::chmod(root.pathOf("plugin/main.js").c_str(), 0600), 0); },
       "main.js"},
      {"create", [&] { root.write("plugin/new.txt", "n"); }, "new.txt"},
      {"remove", [&] { ASSERT_EQ(::unlink(root.pathOf("plugin/new.txt").c_str()), 0); },
       "new.txt"},
      {"move in",
       [&] {
         ASSERT_EQ(::rename(root.pathOf("elsewhere/moved.js").c_str(),
                            root.pathOf("plugin/moved.js").c_str()),
                   0);
       },
       "moved.js"},
      {"atomic replace",
       [&] {
         root.write("plugin/.manifest.json.tmp", "{\"x\": 1}");
         ASSERT_EQ(::rename(root.pathOf("plugin/.manifest.json.tmp").c_str(),
                            root.pathOf("plugin/manifest.json").c_str()),
                   0);
       },
       "manifest.json"},
  };
  auto watcher = FolderWatcher::make();
  ASSERT_TRUE(watcher) << watcher.error().describe();
  ASSERT_TRUE(watcher->watch(folder));
  ASSERT_TRUE(watcher->watch(folder));  // again: still one watch
  EXPECT_EQ(watcher->size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    // The kernel queues the event before the system call returns: no waiting needed.
    EXPECT_TRUE(mentions(watcher->takeChanges(), folder, c.name));
    EXPECT_TRUE(watcher->takeChanges().empty());
  }
  // After an atomic replace the folder's watch goes on: a second replace is seen too.
  root.write("plugin/manifest.json", "{}");
  EXPECT_TRUE(mentions(watcher->takeChanges(), folder, "manifest.json"));

  watcher->unwatchAll();
  root.write("plugin/main.js", "c");
  EXPECT_TRUE(watcher->takeChanges().empty());
  EXPECT_EQ(watcher->size(), 0u);
}

TEST(FolderWatcher, SubFoldersAreWatchedOnlyWhenNamedAndErrorsNameTheFolder) {
  testsupport::TemporaryFolder root;
  root.write("plugin/lib/util.js", "u");
  auto watcher = FolderWatcher::make();
  ASSERT_TRUE(watcher);
  ASSERT_TRUE(watcher->watch(root.pathOf("plugin")));
  root.write("plugin/lib/util.js", "v");
  EXPECT_FALSE(mentions(watcher->takeChanges(), root.pathOf("plugin/lib"), "util.js"));

  const auto missing = watcher->watch(root.pathOf("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().errorNumber, ENOENT);
  EXPECT_EQ(missing.error().describe(),
            root.pathOf("missing") + ": cannot watch the folder: No such file or directory");
  EXPECT_FALSE(watcher->watch(root.pathOf("plugin/lib/util.js")));  // a file is not a folder
}

// What a host watches for its plugins: the folders and every folder below them, never a file,
// and not the hidden ones beside the plugins (the trash).
TEST(PluginFolderTree, IsEveryFolderBelowButTheHiddenOnes) {
  testsupport::TemporaryFolder root;
  root.write("builtin/alpha/main.js", "");
  root.write("user/beta/lib/deep/x.js", "");
  root.write("user/beta/.cache/y", "");
  root.write("user/.trash/gamma/main.js", "");
  ASSERT_EQ(::symlink(root.pathOf("builtin").c_str(), root.pathOf("user/link").c_str()), 0);
  auto tree = pluginFolderTree({root.pathOf("builtin"), root.pathOf("user")});
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, (std::vector<std::string>{
                      root.pathOf("builtin"), root.pathOf("builtin/alpha"), root.pathOf("user"),
                      root.pathOf("user/beta"), root.pathOf("user/beta/.cache"),
                      root.pathOf("user/beta/lib"), root.pathOf("user/beta/lib/deep")}));
}

}  // namespace
}  // namespace quillantra
