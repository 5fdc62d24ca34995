// SPDX-License-Identifier: MIT
#include "quillantra/host/catalogue_watcher.h"

#include <algorithm>

#include "quillantra/host/internal/plugin_folder_loading.h"

namespace quillantra {

namespace {

// Turns folder watch events into two flags, records and plugins. Plugin folder paths lose their
// trailing slashes (a lone "/" stays), because takeChanges compares them as plain strings with the
// folder each event names. tree_ holds the folders whose events count as plugin changes: watch()
// replaces it, while loadWatched() adds to it during a load and puts its own set in its place at
// the end.
std::string withoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  return folder;
}

std::string parentFolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CatalogueWatcher::CatalogueWatcher(FolderWatcher watcher, std::string recordFile,
                                   std::vector<std::string> topFolders)
    : watcher_(std::move(watcher)) {
  if (!recordFile.empty()) {
    recordFolder_ = parentFolderOf(recordFile);
    recordName_ = fileNameOf(recordFile);
    // For "/s/enabled.json" this gives ".enabled.json.", the start of the names
    // replaceFileAtomically makes, such as ".enabled.json.Ab12Cd".
    temporaryPrefix_ = "." + recordName_ + ".";
  }
  for (auto& folder : topFolders) topFolders_.push_back(withoutTrailingSlashes(std::move(folder)));
}

std::expected<CatalogueWatcher, FolderWatchError> CatalogueWatcher::make(
    std::string recordFile, std::vector<std::string> topFolders) {
  auto watcher = FolderWatcher::make();
  if (!watcher) return std::unexpected(watcher.error());
  CatalogueWatcher made(std::move(*watcher), std::move(recordFile), std::move(topFolders));
  if (!made.recordFolder_.empty()) {
    // Without this watch record changes would go unseen, so its failure fails make(), while a
    // plugin folder that cannot be watched is passed over.
    if (auto watched = made.watcher_.watch(made.recordFolder_); !watched) {
      return std::unexpected(watched.error());
    }
  }
  return made;
}

void CatalogueWatcher::watch(const std::vector<std::string>& tree) {
  const std::lock_guard guard(*lock_);
  // The kernel ends the watch of a removed folder by itself.
  for (const auto& folder : tree) (void)watcher_.watch(folder);
  tree_ = std::unordered_set<std::string>(tree.begin(), tree.end());
}

PluginFolders CatalogueWatcher::loadWatched(const std::vector<std::string>& builtInFolders,
                                            const std::vector<std::string>& userFolders,
                                            unsigned threads) {
  // This load's tree, gathered as it goes; the watches go in as each folder is reached.
  std::mutex treeLock;
  std::unordered_set<std::string> tree;
  // May run on several loading threads, so each set is changed under its own lock. Adding to tree_
  // at once lets takeChanges count an event in this folder before the load ends.
  const auto take = [&](const std::string& folder) {
    {
      const std::lock_guard guard(*lock_);
      (void)watcher_.watch(folder);
      tree_.insert(folder);
    }
    const std::lock_guard guard(treeLock);
    tree.insert(folder);
  };
  PluginFolderLoading loading;
  loading.threads = threads;
  loading.beforeReading = [&](const std::string& folder) {
    // A named folder as the tree writes it, without its trailing slashes.
    take(withoutTrailingSlashes(folder));
  };
  loading.afterFailure = [&](const std::string& folder) {
    for (const auto& below : foldersBelow(folder)) take(below);
  };
  // lock_ must not be held here: take() locks it for each folder, and the mutex is not recursive.
  PluginFolders folders = loadPluginFolders(builtInFolders, userFolders, loading);
  const std::lock_guard guard(*lock_);
  tree_ = std::move(tree);
  return folders;
}

CatalogueWatcher::Changes CatalogueWatcher::takeChanges() {
  const std::lock_guard guard(*lock_);
  Changes changes;
  for (const auto& change : watcher_.takeChanges()) {
    if (change.folder.empty()) {
      // The kernel's queue overflowed: anything may have changed.
      return Changes{true, true};
    }
    if (!recordFolder_.empty() && change.folder == recordFolder_) {
      // No continue here: the record folder may also be in the plugin tree, and then the event
      // counts for both.
      if (change.name == recordName_) changes.records = true;
      // The record file's own temporary files are no plugin's business.
      if (change.name.starts_with(temporaryPrefix_)) continue;
    }
    if (!tree_.contains(change.folder)) continue;
    // A dot name is passed over only directly in a top folder: ".trash" beside the plugins changes
    // nothing, but ".x" inside a plugin's folder sets plugins.
    const bool besideThePlugins =
        std::find(topFolders_.begin(), topFolders_.end(), change.folder) != topFolders_.end();
    if (!besideThePlugins || !change.name.starts_with('.')) changes.plugins = true;
  }
  return changes;
}

}  // namespace quillantra
