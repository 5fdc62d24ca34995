// SPDX-License-Identifier: MIT
#include "quillantra/host/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "quillantra/base/internal/overloaded.h"
#include "quillantra/base/internal/try.h"
#include "quillantra/files/file_error.h"
#include "quillantra/files/internal/file_reading.h"
#include "quillantra/store/installed_plugin_json.h"
#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// Closes the descriptor it owns.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the result: a failed close can mean lost writes.
  [[nodiscard]] bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The file that the path names: through a final symbolic link its target, so that the
// rename replaces the target and keeps the link.
std::string resolvedPath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string parentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Removes the temporary files of earlier writes of `name` in `folder` (".NAME." and the six
// characters mkostemp chose) that a killed writer left behind. Only a writer holding the folder
// lock calls this, so none of them is still being written.
void removeLeftovers(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = "." + name + ".";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() != prefix.size() + 6 || !entryName.starts_with(prefix)) continue;
    const std::string_view suffix = entryName.substr(prefix.size());
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      continue;
    }
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

std::string RecordFileError::describe() const {
  return path + ": " +
         std::visit(Overloaded{
                        [](const Unreadable& e) {
                          return "cannot read the record file: " + errorNumberText(e.errorNumber);
                        },
                        [](const Malformed& e) {
                          return "not a valid record file, left unchanged: " + e.error.describe();
                        },
                        [](const Unwritable& e) {
                          return "cannot write the record file (" + e.step + ": " +
                                 errorNumberText(e.errorNumber) + "), the old file is unchanged";
                        },
                        [](const Locked&) -> std::string {
                          return "the record file is locked by another program";
                        },
                        [](const Unflushed& e) {
                          return "the record file holds the new records, but they may not "
                                 "survive a crash (" +
                                 e.step + ": " + errorNumberText(e.errorNumber) + ")";
                        },
                    },
                    kind);
}

std::expected<std::vector<InstalledPlugin>, RecordFileError> readRecordFile(
    const std::string& path) {
  auto bytes = readWholeFile(resolvedPath(path));
  if (!bytes) {
    const FileError& error = bytes.error();
    if (error.errorNumber == ENOENT) return std::vector<InstalledPlugin>{};
    if (error.errorNumber != 0) {
      return std::unexpected(RecordFileError{path, RecordFileError::Unreadable{error.errorNumber}});
    }
    // Refused without a system error: not a regular file.
    return std::unexpected(
        RecordFileError{path, RecordFileError::Malformed{DecodingError{
                                  DecodingError::Kind::dataCorrupted, {}, error.message()}}});
  }
  auto records = decodeInstalledPlugins(*bytes);
  if (!records) {
    return std::unexpected(RecordFileError{path, RecordFileError::Malformed{records.error()}});
  }
  return std::move(*records);
}

std::string recordFileText(const std::vector<InstalledPlugin>& records) {
  return encodeInstalledPlugins(records);
}

std::expected<void, RecordFileError> writeRecordFile(const std::string& path,
                                                     const std::vector<InstalledPlugin>& records) {
  const std::string target = resolvedPath(path);
  const std::string folder = parentFolder(target);
  const auto failure = [&](std::string step, int errorNumber) {
    return std::unexpected(
        RecordFileError{path, RecordFileError::Unwritable{std::move(step), errorNumber}});
  };

  mode_t mode = 0644;
  std::optional<std::pair<uid_t, gid_t>> owner;
  if (struct stat info{}; ::stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
    owner.emplace(info.st_uid, info.st_gid);
  }

  removeLeftovers(folder, lastComponent(target));
  std::string temporary = folder + "/." + lastComponent(target) + ".XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.valid()) return failure("create " + temporary, errno);
  // Until the rename, the temporary file is ours to remove on any failure.
  bool renamed = false;
  struct RemoveUnlessRenamed {
    const std::string& path;
    const bool& renamed;
    ~RemoveUnlessRenamed() {
      if (!renamed) ::unlink(path.c_str());
    }
  } cleanup{temporary, renamed};

  // Owner and group before the mode, as a change of owner clears set-id bits. Whoever may not
  // give the file away may still keep its group, if they belong to it; beyond that the new
  // file is the writer's, as any file they write. Its group is then the writer's, and the old
  // file's group bits would open it to a group that had no access to the records: they go.
  if (owner && ::fchown(file.get(), owner->first, owner->second) != 0 &&
      ::fchown(file.get(), static_cast<uid_t>(-1), owner->second) != 0) {
    mode &= ~mode_t{070};
  }
  if (::fchmod(file.get(), mode) != 0) return failure("chmod " + temporary, errno);
  if (!writeAll(file.get(), recordFileText(records))) return failure("write " + temporary, errno);
  if (::fsync(file.get()) != 0) return failure("fsync " + temporary, errno);
  if (!file.close()) return failure("close " + temporary, errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return failure("rename " + temporary, errno);
  }
  renamed = true;

  // The rename lasts only once the folder's entry is on disk too. From here on the new content
  // is in place, and a failure says so.
  const auto unflushed = [&](std::string step, int errorNumber) {
    return std::unexpected(
        RecordFileError{path, RecordFileError::Unflushed{std::move(step), errorNumber}});
  };
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return unflushed("open " + folder, errno);
  if (::fsync(directory.get()) != 0) return unflushed("fsync " + folder, errno);
  return {};
}

std::expected<RecordFileLock, RecordFileError> RecordFileLock::acquire(
    const std::string& path, std::chrono::milliseconds wait) {
  const std::string folder = parentFolder(resolvedPath(path));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        RecordFileError{path, RecordFileError::Unwritable{"open " + folder, errno}});
  }
  // flock has no timeout: it is tried without blocking, at growing intervals, until the time is
  // up. Other writers hold the lock for one read and write, a few milliseconds.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(
          RecordFileError{path, RecordFileError::Unwritable{"lock " + folder, error}});
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(fd);
      return std::unexpected(RecordFileError{path, RecordFileError::Locked{}});
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return RecordFileLock(fd);
}

RecordFileLock::~RecordFileLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

std::expected<std::vector<InstalledPlugin>, RecordFileError> updateRecordFile(
    const std::string& path, const RecordChange& change, std::chrono::milliseconds lockWait) {
  const auto lock = QUILLANTRA_TRY(RecordFileLock::acquire(path, lockWait));
  const std::vector<InstalledPlugin> onDisk = QUILLANTRA_TRY(readRecordFile(path));
  std::vector<InstalledPlugin> records = change(onDisk);
  if (records == onDisk) return records;
  QUILLANTRA_TRY(writeRecordFile(path, records));
  return records;
}

std::vector<InstalledPlugin> updatedRecords(const std::vector<InstalledPlugin>& earlier,
                                            const std::vector<PluginState>& states) {
  std::unordered_map<PluginIdentifier, const PluginState*> held;
  for (const auto& state : states) held.insert_or_assign(state.id(), &state);

  const auto recordOf = [](const PluginState& state) -> std::optional<InstalledPlugin> {
    const auto* installed = std::get_if<PluginState::Installed>(&state.state());
    if (installed == nullptr) return std::nullopt;
    return InstalledPlugin(state.id(), installed->checksum);
  };

  std::vector<InstalledPlugin> records;
  std::unordered_set<PluginIdentifier> written;
  for (const auto& record : earlier) {
    const auto found = held.find(record.id());
    if (found == held.end()) {
      records.push_back(record);
      continue;
    }
    if (!written.insert(record.id()).second) continue;
    if (auto current = recordOf(*found->second)) records.push_back(std::move(*current));
  }

  std::vector<InstalledPlugin> added;
  for (const auto& state : states) {
    if (written.contains(state.id())) continue;
    if (auto current = recordOf(state)) added.push_back(std::move(*current));
  }
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
    return textCompare(a.id().rawValue(), b.id().rawValue()) < 0;
  });
  records.insert(records.end(), added.begin(), added.end());
  return records;
}

std::vector<PluginState> statesChangedSince(const std::vector<InstalledPlugin>& records,
                                            const std::vector<PluginState>& states) {
  // As the store reads them: the last record of an identifier counts.
  std::unordered_map<PluginIdentifier, const Checksum*> recorded;
  for (const auto& record : records) recorded.insert_or_assign(record.id(), &record.checksum());
  std::vector<PluginState> changed;
  for (const auto& state : states) {
    const auto found = recorded.find(state.id());
    const auto* installed = std::get_if<PluginState::Installed>(&state.state());
    const bool same = installed == nullptr
                          ? found == recorded.end()
                          : found != recorded.end() && *found->second == installed->checksum;
    if (!same) changed.push_back(state);
  }
  return changed;
}

}  // namespace quillantra
