// SPDX-License-Identifier: MIT
#include "quillantra/host/folder_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillantra/files/file_error.h"

namespace quillantra {
namespace {

// Everything that changes a folder's listing or a file's bytes or attributes. IN_MODIFY is
// what sees an append to a file that stays open, which a listing's modification time misses.
constexpr std::uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

std::string FolderWatchError::describe() const {
  if (path.empty()) return "cannot watch folders: " + errorNumberText(errorNumber);
  return path + ": cannot watch the folder: " + errorNumberText(errorNumber);
}

std::expected<FolderWatcher, FolderWatchError> FolderWatcher::make() {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::unexpected(FolderWatchError{"", errno});
  return FolderWatcher(fd);
}

FolderWatcher& FolderWatcher::operator=(FolderWatcher&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    folders_ = std::move(other.folders_);
  }
  return *this;
}

FolderWatcher::~FolderWatcher() {
  if (fd_ >= 0) ::close(fd_);  // ends every watch
}

std::expected<void, FolderWatchError> FolderWatcher::watch(const std::string& folder) {
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0) return std::unexpected(FolderWatchError{folder, errno});
  folders_.insert_or_assign(wd, folder);
  return {};
}

void FolderWatcher::unwatchAll() {
  for (const auto& [wd, folder] : folders_) (void)::inotify_rm_watch(fd_, wd);
  folders_.clear();
  (void)takeChanges();
}

std::vector<FolderWatcher::Change> FolderWatcher::takeChanges() {
  std::vector<Change> changes;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;  // EAGAIN: nothing more waiting
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        changes.push_back({});
        continue;
      }
      const auto folder = folders_.find(event.wd);
      if (folder == folders_.end()) continue;  // a watch ended meanwhile
      changes.push_back({folder->second, event.len > 0 ? std::string(name) : std::string()});
      // The kernel ends the watch of a removed folder by itself.
      if (event.mask & IN_IGNORED) folders_.erase(folder);
    }
  }
  return changes;
}

}  // namespace quillantra
