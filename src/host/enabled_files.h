// SPDX-License-Identifier: MIT
#pragma once

// What each enabled plugin's files were when it was enabled: a side file beside the record
// file (state.json -> state.files.json) that the record file itself knows nothing of,
//
//   {"ID": {"checksum": HEX, "files": [{"name": NAME, "contentDigest": HEX, "time": TEXT}]}}
//
// An entry speaks for a plugin only while its checksum is the one the record file holds for
// the plugin, so that a writer that knows nothing of this file can never make it say something
// wrong; a plugin without an entry just cannot tell more than that it changed.

#include <expected>
#include <map>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/presentation/file_change.h"
#include "quillantra/store/installed_plugin.h"
#include "quillantra/store/plugin_state.h"

namespace quillantra {

// One side-file entry: the plugin's folder as it was when the plugin was enabled.
struct EnabledFiles {
  // One file of the folder then.
  struct File {
    std::string name;           // its path in the folder
    std::string contentDigest;  // the SHA-256 of its content, in hexadecimal
    std::string time;  // the modification time as the fingerprint writes it
    bool operator==(const File&) const = default;
  };
  std::string checksum;     // the plugin folder's fingerprint with these files
  std::vector<File> files;  // by name

  bool operator==(const EnabledFiles&) const = default;
};

// The side file of a record file.
[[nodiscard]] QUILLANTRA_EXPORT std::string enabledFilesPath(const std::string& recordFilePath);

// The files of the plugin folder now.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<EnabledFiles, PackageError> enabledFilesOf(
    const std::string& folder);

// The entries of the side file by plugin name; a missing or unreadable file holds none.
[[nodiscard]] QUILLANTRA_EXPORT std::map<std::string, EnabledFiles> readEnabledFiles(
    const std::string& recordFilePath);

// Rewrites the side file to match the records just written: an entry stays while a record of
// its plugin has its checksum; each of `fresh` whose checksum is its plugin's record's is
// added or replaces the old. Call it holding the RecordFileLock, after writing the records.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<void, PackageError> updateEnabledFiles(
    const std::string& recordFilePath, const std::vector<InstalledPlugin>& records,
    const std::map<std::string, EnabledFiles>& fresh);

// updateEnabledFiles after a write of the records: each plugin of `folders` whose record holds
// its current checksum, and that the side file holds nothing for yet, has its folder's files
// recorded. What every writer of the record file calls, under the same lock.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<void, PackageError> keepEnabledFilesInStep(
    const std::string& recordFilePath, const std::vector<InstalledPlugin>& records,
    const PluginFolders& folders);

// What changed in the plugin's folder since it was enabled, for a plugin that needs
// re-enabling; empty when the side file has no entry for the checksum it was enabled with
// (a record older than the side file).
[[nodiscard]] QUILLANTRA_EXPORT std::vector<FileChange> changesSinceEnabled(
    const std::map<std::string, EnabledFiles>& entries, const PluginState& state,
    const PluginFolders& folders);

// What changed from `then` to `now`, by name: content changed, only touched (same content,
// another time), added, removed.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<FileChange> fileChanges(const EnabledFiles& then,
                                                                    const EnabledFiles& now);

}  // namespace quillantra
