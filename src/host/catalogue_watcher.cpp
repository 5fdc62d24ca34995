// SPDX-License-Identifier: MIT
#include "quillantra/host/catalogue_watcher.h"

#include <algorithm>

namespace quillantra {

namespace {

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
    if (auto watched = made.watcher_.watch(made.recordFolder_); !watched) {
      return std::unexpected(watched.error());
    }
  }
  return made;
}

void CatalogueWatcher::watch(const std::vector<std::string>& tree) {
  // The kernel ends the watch of a removed folder by itself.
  for (const auto& folder : tree) (void)watcher_.watch(folder);
  tree_ = tree;
}

CatalogueWatcher::Changes CatalogueWatcher::takeChanges() {
  Changes changes;
  for (const auto& change : watcher_.takeChanges()) {
    if (change.folder.empty()) {
      // The kernel's queue overflowed: anything may have changed.
      return Changes{true, true};
    }
    if (!recordFolder_.empty() && change.folder == recordFolder_) {
      if (change.name == recordName_) changes.records = true;
      // The record file's own temporary files are no plugin's business.
      if (change.name.starts_with(temporaryPrefix_)) continue;
    }
    if (std::find(tree_.begin(), tree_.end(), change.folder) == tree_.end()) continue;
    const bool besideThePlugins =
        std::find(topFolders_.begin(), topFolders_.end(), change.folder) != topFolders_.end();
    if (!besideThePlugins || !change.name.starts_with('.')) changes.plugins = true;
  }
  return changes;
}

}  // namespace quillantra
