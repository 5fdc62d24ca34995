// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/store/available_plugin.h"

namespace quillantra {

// The plugins of a host, loaded from the sub-folders of its built-in and user plugin folders.
struct QUILLANTRA_EXPORT PluginFolders {
  std::vector<AvailablePlugin> plugins;  // the plugins loaded, in folder order
  // One "<path>: <what failed>" line per folder that could not be listed or plugin folder that
  // could not be loaded.
  std::vector<std::string> errors;
  // False when one of the named folders could not be listed.
  bool allListed = true;
  // The folder each plugin was loaded from, in the order of `plugins`.
  std::vector<std::string> folderPaths;

  // The folder of the plugin the store holds for the identifier: the last one loaded with it.
  // None when no folder holds it.
  [[nodiscard]] std::optional<std::string> folderInUse(const PluginIdentifier& identifier) const;
  // The earlier folders of the same identifier, which the one in use hides, in load order.
  [[nodiscard]] std::vector<std::string> shadowedFolders(const PluginIdentifier& identifier) const;
};

// Every sub-folder of each built-in folder, then of each user folder, loaded as a plugin of that
// type. Sub-folders are taken in byte order of their names; names starting with "." are
// skipped. Later plugins with an identifier seen before win in the store, so user-installed
// ones replace built-in ones of the same name.
[[nodiscard]] QUILLANTRA_EXPORT PluginFolders loadPluginFolders(
    const std::vector<std::string>& builtInFolders, const std::vector<std::string>& userFolders);

// The folders a host watches to see every change of these plugin folders (FolderWatcher): each
// of them and every folder below, without following symbolic links, leaving out the entries
// beside the plugins whose names start with "." (loading skips them too). Never a file.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<std::string> pluginFolderTree(
    const std::vector<std::string>& folders);

}  // namespace quillantra
