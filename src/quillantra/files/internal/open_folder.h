// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "quillantra/files/file_error.h"

namespace quillantra {

// A folder opened once for reading the entries directly in it by name: each read then looks up
// one name in the folder instead of walking its whole path again, and every read refers to the
// same folder even if its path is later given to another. Closed when this goes away.
class OpenFolder {
 public:
  // Opens the folder at `path` (a final link to a folder is followed: the caller named the
  // folder). Fails with the errno of the open, ENOTDIR when `path` is not a folder.
  [[nodiscard]] static std::expected<OpenFolder, FileError> open(std::string path);
  // A handle of its own on the folder open as `fd`, named `path` in errors: the same folder,
  // whatever its path names by now. Fails with the errno of the duplication.
  [[nodiscard]] static std::expected<OpenFolder, FileError> duplicate(int fd, std::string path);

  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  OpenFolder& operator=(OpenFolder&&) = delete;
  ~OpenFolder();

  [[nodiscard]] int fd() const { return fd_; }
  // The path as given.
  [[nodiscard]] const std::string& path() const { return path_; }
  // The path of the entry `name` in the folder, as errors name it: the folder's path and the
  // name with one "/" between them.
  [[nodiscard]] std::string pathOf(std::string_view name) const;

 private:
  OpenFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace quillantra
