// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/folder_watcher.h"
#include "quillantra/host/plugin_folders.h"

namespace quillantra {

// What a window showing the catalogue must watch: the record file, through its folder (a watch
// on the file itself would end at the file's first atomic replacement), and the plugin folders'
// tree, one watch per folder. It tells which of the two changed, so that another writer's
// record change is read at once and a changed plugin folder is loaded again. The record file's
// own temporary files and the entries beside the plugins whose names start with "." (the
// trash) change neither. Knows no toolkit. loadWatched() may run on another thread than the one
// that takes the changes; everything else is used from one thread.
class QUILLANTRA_EXPORT CatalogueWatcher {
 public:
  // Which of the two changed since the last look.
  struct Changes {
    bool records = false;  // the record file was replaced or changed
    bool plugins = false;  // a plugin folder's entries changed
    bool operator==(const Changes&) const = default;
  };

  // Watches the record file's folder at once (none for an empty path); the plugin folders
  // `topFolders` (built-in and user) are watched with their tree by watch().
  [[nodiscard]] static std::expected<CatalogueWatcher, FolderWatchError> make(
      std::string recordFile, std::vector<std::string> topFolders);

  // Readable when changes are waiting.
  [[nodiscard]] int descriptor() const { return watcher_.descriptor(); }

  // Watches the folders of the plugin tree as loaded now (pluginFolderTree); folders watched
  // already keep their watch and the changes waiting. A folder that cannot be watched is
  // skipped: its changes are seen at the next reload.
  void watch(const std::vector<std::string>& tree);

  // Loads the plugin folders as loadPluginFolders does, on up to `threads` threads, and watches
  // them: each folder is watched before it is read, so a change made while it is being loaded
  // or after is seen, never one that happened between loading and watching. A plugin folder
  // that loaded holds no sub-folder (a sub-folder fails the load); one that failed is watched
  // with every folder below it, as watch(pluginFolderTree(…)) would. Folders of an earlier
  // tree that this load no longer holds stop counting as plugin folders once it is done.
  [[nodiscard]] PluginFolders loadWatched(const std::vector<std::string>& builtInFolders,
                                          const std::vector<std::string>& userFolders,
                                          unsigned threads = 1);

  // What changed since the last call; both after an overflow of the kernel's queue.
  [[nodiscard]] Changes takeChanges();

 private:
  CatalogueWatcher(FolderWatcher watcher, std::string recordFile,
                   std::vector<std::string> topFolders);

  // Guards the watcher and the tree: a load on another thread adds to them.
  std::unique_ptr<std::mutex> lock_ = std::make_unique<std::mutex>();
  FolderWatcher watcher_;
  std::string recordFolder_;
  std::string recordName_;
  std::string temporaryPrefix_;  // of the record file's temporary files: ".NAME."
  std::vector<std::string> topFolders_;
  std::unordered_set<std::string> tree_;
};

}  // namespace quillantra
