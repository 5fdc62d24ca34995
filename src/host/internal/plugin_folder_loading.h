// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quillantra/host/plugin_folders.h"

namespace quillantra {

// How loadPluginFolders goes about it, for a host that watches the folders as it loads them.
struct PluginFolderLoading {
  // Plugin folders are loaded on up to this many threads (the caller's among them); the result
  // is the same, in the same order, whatever the number.
  unsigned threads = 1;
  // Called with each named folder before it is listed and with each plugin folder before it is
  // read, from the loading threads (at the same time from several of them).
  std::function<void(const std::string& folder)> beforeReading;
  // Called with each plugin folder that failed to load, after it was read, likewise.
  std::function<void(const std::string& folder)> afterFailure;
};

// loadPluginFolders, as `loading` says. The hooks are given each folder as it is opened: a named
// folder as named, a plugin folder as its path in PluginFolders::folderPaths.
[[nodiscard]] PluginFolders loadPluginFolders(const std::vector<std::string>& builtInFolders,
                                              const std::vector<std::string>& userFolders,
                                              const PluginFolderLoading& loading);

// Every folder below `folder`, without following symbolic links (pluginFolderTree's entries
// below one plugin folder).
[[nodiscard]] std::vector<std::string> foldersBelow(const std::string& folder);

}  // namespace quillantra
