// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/package_error.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/host/plugin_install.h"
#include "quillantra/host/plugin_uninstall.h"
#include "quillantra/host/record_file.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/installed_plugin.h"
#include "quillantra/store/plugin_state.h"

namespace quillantra {

// Why a job of a RecordWriter did not do all it was asked.
struct QUILLANTRA_EXPORT RecordWriteError {
  // The record file, an uninstall's folder, or an install.
  using Kind = std::variant<RecordFileError, PluginUninstallError, PackageError>;
  Kind kind;  // the error as the failing step gave it

  // The underlying error's line.
  [[nodiscard]] std::string describe() const;
};

// The one writer of a window's record-file changes: every change the window makes (enable,
// disable, re-enable, uninstall, install) is a job on one background thread, run in the order
// it was given, each under the record file's lock, which it waits for at most `lockWait`. So a
// window's thread never waits for the lock, and an uninstall given while an enable is still
// waiting can never be overtaken by it (the enable's record written back after the folder went
// to the trash). The side file of the enabled plugins' files follows every write of the
// records, under the same lock. Knows no toolkit: a window posts the completions, which are
// called on the writer's thread, to its own.
class QUILLANTRA_EXPORT RecordWriter {
 public:
  // What a job did.
  struct Outcome {
    // What the record file held after the job, when it was read; none for a record file that
    // could not be read or an empty path.
    std::optional<std::vector<InstalledPlugin>> records;
    // None when the job did all it was asked.
    std::optional<RecordWriteError> error;
    // An install's result.
    std::optional<InstallResult> installed;
    // An uninstall's place in the trash.
    std::optional<std::string> trashedInto;
  };
  // Called on the writer's thread once the job is over.
  using Completion = std::function<void(Outcome)>;

  // A writer of the record file at `recordFile`; an empty path keeps no records (uninstall and
  // install still run in order, changes write nothing).
  explicit RecordWriter(std::string recordFile,
                        std::chrono::milliseconds lockWait = kRecordFileLockWait);
  // Runs the jobs already given, then ends the thread.
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // The record file it writes.
  [[nodiscard]] const std::string& recordFile() const { return recordFile_; }
  // How long each job waits for the lock from now on.
  void setLockWait(std::chrono::milliseconds wait);

  // Applies the states that changed (statesChangedSince) to the records as they are on disk
  // once the lock is had, so that another writer's changes stay; then keeps the side file in
  // step with `folders`, the plugins as the window loaded them.
  void change(std::vector<PluginState> changed, PluginFolders folders, Completion done = {});
  // Removes the plugin's record, then moves `folder` into the ".trash" folder beside it.
  void uninstall(std::string folder, PluginIdentifier identifier, Completion done = {});
  // The user plugin an install replaces.
  struct Replacing {
    std::string folder;           // its folder
    PluginIdentifier identifier;  // its identifier, whose record is removed
  };
  // Installs the package or folder at `source`; with `replacing`, that folder's plugin is
  // uninstalled first (record, then folder to the trash), as Uninstall does.
  void install(std::string source, InstallOptions options, std::optional<Replacing> replacing,
               Completion done = {});

  // Jobs given and not yet over.
  [[nodiscard]] std::size_t pending() const;
  // Blocks until every job given so far is over.
  void waitUntilIdle() const;

 private:
  struct Queue;  // the thread and its jobs

  std::string recordFile_;
  std::unique_ptr<Queue> queue_;
};

}  // namespace quillantra
