// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "quillantra/files/internal/file_attributes.h"

namespace quillantra {

// A file descriptor of a regular file opened for reading, closed when this goes away, with the
// size its status showed when it was opened.
class OpenFile {
 public:
  OpenFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] std::int64_t size() const { return size_; }
  // Hands the descriptor over; this then owns nothing.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
  std::int64_t size_;
};

// The attributes of an entry and, when it is a regular file that a file manager opened while
// taking them, the open file: reading it then needs no second look at the path.
struct OpenedEntry {
  FileAttributes attributes;
  std::optional<OpenFile> file;
};

}  // namespace quillantra
