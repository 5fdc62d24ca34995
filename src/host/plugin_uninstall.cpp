// SPDX-License-Identifier: MIT
#include "quillantra/host/plugin_uninstall.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quillantra {

std::string PluginUninstallError::describe() const {
  if (record) return record->describe() + "; the plugin was not uninstalled";
  return folder + ": " + step + ": " + std::strerror(errorNumber) +
         " (the plugin was disabled first)";
}

std::expected<std::string, PluginUninstallError> uninstallPluginFolder(
    const std::string& folder, const PluginIdentifier& identifier, const std::string& recordFile,
    std::chrono::milliseconds lockWait) {
  if (!recordFile.empty()) {
    auto updated = updateRecordFile(
        recordFile,
        [&](const std::vector<InstalledPlugin>& onDisk) {
          std::vector<InstalledPlugin> kept;
          std::copy_if(onDisk.begin(), onDisk.end(), std::back_inserter(kept),
                       [&](const InstalledPlugin& record) { return record.id() != identifier; });
          return kept;
        },
        lockWait);
    if (!updated)
      return std::unexpected(PluginUninstallError{std::move(updated.error()), {}, {}, 0});
  }
  std::filesystem::path path(folder);
  while (!path.empty() && !path.has_filename()) path = path.parent_path();  // a trailing "/"
  const std::filesystem::path trash = path.parent_path() / ".trash";
  if (::mkdir(trash.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(
        PluginUninstallError{std::nullopt, folder, "cannot make " + trash.string(), errno});
  }
  const std::string name = path.filename().string();
  std::filesystem::path target = trash / name;
  struct stat info;
  for (int n = 2; ::lstat(target.c_str(), &info) == 0; ++n) {
    target = trash / (name + " " + std::to_string(n));
  }
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    return std::unexpected(
        PluginUninstallError{std::nullopt, folder, "cannot move it into " + trash.string(), errno});
  }
  return target.string();
}

}  // namespace quillantra
