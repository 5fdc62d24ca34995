// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "quillantra/pathutils/folder.h"
#include "quillantra/plugin/plugin.h"

namespace quillantra {

namespace {

void loadFolder(const std::string& parent, PluginType type, PluginFolders& out) {
  std::error_code error;
  std::filesystem::directory_iterator entries(parent, error);
  if (error) {
    out.errors.push_back(parent + ": cannot list folder: " + error.message());
    out.allListed = false;
    return;
  }
  std::vector<std::string> names;
  for (const auto end = std::filesystem::directory_iterator(); entries != end;
       entries.increment(error)) {
    if (error) break;
    std::error_code typeError;
    if (!entries->is_directory(typeError)) continue;
    const std::string name = entries->path().filename().string();
    if (name.starts_with('.')) continue;
    names.push_back(name);
  }
  if (error) {
    out.errors.push_back(parent + ": cannot list folder: " + error.message());
    out.allListed = false;
    return;
  }
  std::sort(names.begin(), names.end());
  const std::string base = parent.ends_with('/') ? parent : parent + "/";
  for (const auto& name : names) {
    const std::string path = base + name;
    auto plugin = Plugin::load(Folder::atPath(path));
    if (!plugin) {
      out.errors.push_back(path + ": " + plugin.error().describe());
      continue;
    }
    out.plugins.emplace_back(std::move(*plugin), type);
    out.folderPaths.push_back(path);
  }
}

void addFoldersBelow(const std::string& folder, bool pluginLevel, std::vector<std::string>& out) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto end = std::filesystem::directory_iterator(); entries != end;
       entries.increment(error)) {
    if (error) return;
    // The entry's own type: a link to a folder is not followed.
    std::error_code typeError;
    if (!entries->is_directory(typeError) || entries->is_symlink(typeError)) continue;
    const std::string name = entries->path().filename().string();
    if (pluginLevel && name.starts_with('.')) continue;
    out.push_back(entries->path().string());
    addFoldersBelow(out.back(), false, out);
  }
}

}  // namespace

std::vector<std::string> pluginFolderTree(const std::vector<std::string>& folders) {
  std::vector<std::string> tree;
  for (const auto& folder : folders) {
    std::string path = folder;
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    tree.push_back(path);
    addFoldersBelow(path, true, tree);
  }
  return tree;
}

std::optional<std::string> PluginFolders::folderInUse(const PluginIdentifier& identifier) const {
  for (std::size_t i = plugins.size(); i-- > 0;) {
    if (plugins[i].plugin().id() == identifier && i < folderPaths.size()) return folderPaths[i];
  }
  return std::nullopt;
}

std::vector<std::string> PluginFolders::shadowedFolders(const PluginIdentifier& identifier) const {
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < plugins.size() && i < folderPaths.size(); ++i) {
    if (plugins[i].plugin().id() == identifier) folders.push_back(folderPaths[i]);
  }
  if (!folders.empty()) folders.pop_back();  // the one in use
  return folders;
}

PluginFolders loadPluginFolders(const std::vector<std::string>& builtInFolders,
                                const std::vector<std::string>& userFolders) {
  PluginFolders out;
  for (const auto& folder : builtInFolders) loadFolder(folder, PluginType::builtIn, out);
  for (const auto& folder : userFolders) loadFolder(folder, PluginType::userInstalled, out);
  return out;
}

}  // namespace quillantra
