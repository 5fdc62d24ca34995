// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// A folder that could not be watched, or the watcher that could not be made.
struct QUILLANTRA_EXPORT FolderWatchError {
  std::string path;  // empty when the watcher itself could not be made
  int errorNumber;   // the system's error number (errno)

  // "/plugins/x: cannot watch the folder: No space left on device".
  [[nodiscard]] std::string describe() const;
};

// Tells a host when entries of the folders it watches change, with one kernel watch (inotify)
// per folder and none per file: a folder of fifty thousand files costs one watch. A watch on a
// folder sees its entries made, removed and renamed in or out, and the files directly in it
// written to (an append included), truncated or touched; it does not see into sub-folders,
// which are watched each on their own. Watching a folder, not a file, also survives the
// file's atomic replacement, which ends a watch on the file itself.
//
// Knows no toolkit: a window puts descriptor() into its event loop (QSocketNotifier) and calls
// takeChanges() when it is readable. Used from one thread.
class QUILLANTRA_EXPORT FolderWatcher {
 public:
  // One change: `name` is the entry of `folder` that changed, empty when the folder itself was
  // removed or moved. After an overflow of the kernel's queue, one change with an empty
  // `folder`: anything may have changed.
  struct Change {
    std::string folder;  // the watched folder; empty after an overflow
    std::string name;    // the entry that changed; empty for the folder itself
    bool operator==(const Change&) const = default;
  };

  // A watcher that watches nothing yet.
  [[nodiscard]] static std::expected<FolderWatcher, FolderWatchError> make();

  // Takes over the other's watches; the other then watches nothing.
  FolderWatcher(FolderWatcher&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), folders_(std::move(other.folders_)) {}
  // Ends this watcher's watches and takes over the other's.
  FolderWatcher& operator=(FolderWatcher&& other) noexcept;
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;
  ~FolderWatcher();

  // Readable when changes are waiting; never blocks a read.
  [[nodiscard]] int descriptor() const { return fd_; }

  // Watches the folder (not through a final symbolic link); watching it again changes nothing.
  [[nodiscard]] std::expected<void, FolderWatchError> watch(const std::string& folder);
  // Ends every watch; changes already waiting are dropped.
  void unwatchAll();
  // How many folders are watched.
  [[nodiscard]] std::size_t size() const { return folders_.size(); }

  // The changes that arrived since the last call, in order, without waiting.
  [[nodiscard]] std::vector<Change> takeChanges();

 private:
  explicit FolderWatcher(int fd) : fd_(fd) {}
  int fd_;
  std::unordered_map<int, std::string> folders_;  // by watch descriptor
};

}  // namespace quillantra
