// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/host/record_file.h"
#include "quillantra/plugin/plugin_identifier.h"

namespace quillantra {

// Why a plugin could not be uninstalled.
struct QUILLANTRA_EXPORT PluginUninstallError {
  // The record file could not be changed; the folder was left where it was.
  std::optional<RecordFileError> record;
  // Otherwise: the folder, the step on it that failed, and the system's error number.
  std::string folder;
  std::string step;     // what was being done, e.g. "cannot move it into …/user/.trash"
  int errorNumber = 0;  // the errno of the step

  // "…/user/word-count: cannot move it into …/user/.trash: Permission denied (the plugin was
  // disabled first)".
  [[nodiscard]] std::string describe() const;
};

// Uninstalls the user plugin in `folder` in the one order every host follows: first the
// plugin's record is removed from the record file (so it is disabled, and a folder brought back
// from the trash comes back disabled), then the folder is moved into the ".trash" folder beside
// it, under a name not yet taken there ("word-count", "word-count 2", …). An empty `recordFile`
// keeps no records. The record file's lock is waited for at most `lockWait`. Gives the folder's
// place in the trash.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::string, PluginUninstallError>
uninstallPluginFolder(const std::string& folder, const PluginIdentifier& identifier,
                      const std::string& recordFile,
                      std::chrono::milliseconds lockWait = kRecordFileLockWait);

}  // namespace quillantra
