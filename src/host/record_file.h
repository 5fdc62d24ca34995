// SPDX-License-Identifier: MIT
#pragma once

// The host-side record file: the JSON array of InstalledPlugin records that a host keeps
// between runs, [{"id": ID, "checksum": {"value": HEX}}, ...].
//
// It never loses data: it is replaced atomically (a temporary file in the same folder, written,
// synced, renamed over the old one, the folder synced), so a kill at any moment leaves either
// the old or the new content; a file that cannot be read as records is refused, never
// replaced; and records of plugins that were not loaded this time are written back unchanged.

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quillantra/decoding/decoding_error.h"
#include "quillantra/export.h"
#include "quillantra/store/installed_plugin.h"
#include "quillantra/store/plugin_state.h"

namespace quillantra {

// Why the record file could not be read or written.
struct QUILLANTRA_EXPORT RecordFileError {
  // The file exists but could not be read.
  struct Unreadable {
    int errorNumber;  // the system's error number (errno)
  };
  // The content is not a JSON array of records (an empty file included).
  struct Malformed {
    DecodingError error;  // where and why the content is not records
  };
  // Writing the new content failed in the named step; the old file is still in place.
  struct Unwritable {
    std::string step;  // the step that failed, such as "rename"
    int errorNumber;   // the system's error number (errno)
  };
  // The new content replaced the old, but the folder could not be flushed (the named step),
  // so after a crash the old content may come back.
  struct Unflushed {
    std::string step;  // the step that failed, such as "rename"
    int errorNumber;   // the system's error number (errno)
  };
  // Another program held the lock for as long as a writer waits for it; nothing was written.
  struct Locked {};
  // The kinds of fault.
  using Kind = std::variant<Unreadable, Malformed, Unwritable, Unflushed, Locked>;

  std::string path;  // the record file as the host named it
  Kind kind;         // what went wrong

  // "state.json: not a valid record file: [2].checksum: ...; the file was left unchanged".
  [[nodiscard]] std::string describe() const;
};

// The records in the file at path, in file order; a missing file holds none. A final symbolic
// link is followed.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::vector<InstalledPlugin>, RecordFileError>
readRecordFile(const std::string& path);

// The records as the file's JSON text: a pretty-printed array and a final line feed.
[[nodiscard]] QUILLANTRA_EXPORT std::string recordFileText(
    const std::vector<InstalledPlugin>& records);

// Replaces the file's content atomically with the records; through a final symbolic link, the
// link's target is replaced. A new file gets mode 0644; a replaced one keeps its mode, and its
// owner and group as far as the writer may set them. Call it holding the RecordFileLock: it
// first removes the temporary files (".NAME.XXXXXX") that writers killed mid-write left.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<void, RecordFileError> writeRecordFile(
    const std::string& path, const std::vector<InstalledPlugin>& records);

// How long a writer waits for the record file's lock before it gives up: long enough for any
// other writer's read, change and write, short enough that a user is told soon.
inline constexpr std::chrono::milliseconds kRecordFileLockWait{5000};

// Holds the exclusive advisory lock (flock) of the record file's folder, so that hosts that
// read, change and write back the records one after another do not lose each other's changes.
// The folder is locked, not the file, because writing replaces the file.
class QUILLANTRA_EXPORT RecordFileLock {
 public:
  // Waits for the lock at most `wait`, then fails with RecordFileError::Locked. The wait blocks
  // the calling thread: a window calls this off its own thread.
  [[nodiscard]] static std::expected<RecordFileLock, RecordFileError> acquire(
      const std::string& path, std::chrono::milliseconds wait = kRecordFileLockWait);

  // Takes over the other's lock.
  RecordFileLock(RecordFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  RecordFileLock& operator=(RecordFileLock&&) = delete;
  ~RecordFileLock();

 private:
  explicit RecordFileLock(int fd) : fd_(fd) {}
  int fd_;
};

// Computes the records to write from those in the file now.
using RecordChange =
    std::function<std::vector<InstalledPlugin>(const std::vector<InstalledPlugin>& onDisk)>;

// One change of the record file, all of it under the lock: the records are read as they are on
// disk at this moment, `change` makes the new list from them, and that is written (nothing is
// written when it equals what was read). So a change made meanwhile by another writer is kept
// unless `change` itself alters it. Gives the records the file holds afterwards. A writer that
// keeps more beside the record file takes the lock itself and uses read/writeRecordFile.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<std::vector<InstalledPlugin>, RecordFileError>
updateRecordFile(const std::string& path, const RecordChange& change,
                 std::chrono::milliseconds lockWait = kRecordFileLockWait);

// The records to keep after a run with these states: each earlier record of a plugin that the
// states do not hold is kept as it was, in place; a held plugin's record reflects its state
// now (the checksum of an installed state, or gone when available) and stands where its first
// earlier record stood; installed states without an earlier record follow, ordered by
// identifier.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<InstalledPlugin> updatedRecords(
    const std::vector<InstalledPlugin>& earlier, const std::vector<PluginState>& states);

// The states that differ from what the records say: an installed state whose checksum is not
// the last record's of its plugin, or an available one that has a record. A window that built
// its store from `records` writes only these, so that it never undoes a change another writer
// made since (updatedRecords(onDisk, statesChangedSince(records, states))).
[[nodiscard]] QUILLANTRA_EXPORT std::vector<PluginState> statesChangedSince(
    const std::vector<InstalledPlugin>& records, const std::vector<PluginState>& states);

}  // namespace quillantra
