// SPDX-License-Identifier: MIT
#include "quillantra/files/internal/open_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillantra {

// Wraps a folder's descriptor in a handle that owns it alone: both factories give either a usable
// handle or an error carrying errno, a move leaves -1 behind, and the destructor closes only what
// is not negative.
std::expected<OpenFolder, FileError> OpenFolder::open(std::string path) {
  // O_DIRECTORY: anything but a folder is refused by the open itself, a FIFO without waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return std::unexpected(FileError{FileError::Operation::listFolder, std::move(path), errno, {}});
  }
  return OpenFolder(fd, std::move(path));
}

std::expected<OpenFolder, FileError> OpenFolder::duplicate(int fd, std::string path) {
  // The copy is closed on exec and is independent of `fd`, which the caller still has to close.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return std::unexpected(FileError{FileError::Operation::listFolder, std::move(path), errno, {}});
  }
  return OpenFolder(copy, std::move(path));
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OpenFolder::pathOf(std::string_view name) const {
  std::string joined;
  joined.reserve(path_.size() + 1 + name.size());
  joined += path_;
  // Adds no second slash to a path that ends in one: "/" and "a" give "/a", "/x" and "a" give
  // "/x/a".
  if (!joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

}  // namespace quillantra
