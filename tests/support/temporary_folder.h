// SPDX-License-Identifier: MIT
#pragma once

// A temporary folder for tests that need real files: made under /tmp, removed with everything
// in it when the object goes away. Header-only; any test program can include it.

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "quillantra/pathutils/path.h"

namespace quillantra::testsupport {

// Puts real files, folders, links and FIFOs on disk under one directory, whose path is the
// object's only state. Relative names are resolved through pathOf, and the methods that create
// something call makeParents first, so a test can name a nested path straight away. A failed step
// is recorded as a gtest failure; an ASSERT_ macro returns only from the helper, so the calling
// test body runs on.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = "/tmp/quillantra-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    path_ = pattern;
  }
  // A copy would share the path, and the first destructor would remove the folder under the other.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  // FTW_DEPTH visits contents before their folder, since remove() takes only empty folders;
  // FTW_PHYS removes links themselves without following them.
  ~TemporaryFolder() {
    ::nftw(
        path_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

  // The folder's path, without a trailing "/".
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] Folder folder() const { return Folder::atPath(path_ + "/"); }
  [[nodiscard]] std::string pathOf(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

  // Writes a file (parent folders are made as needed), replacing any earlier content.
  void write(std::string_view relative, std::string_view content) const {
    makeParents(relative);
    const std::string path = pathOf(relative);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    std::size_t written = 0;
    // One call may take fewer bytes than asked: if 4 of 10 are written, the next starts at offset
    // 4 with 6 left.
    while (written < content.size()) {
      const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Checked after close, because a failing ASSERT_EQ returns at once and would leave the
    // descriptor open.
    ASSERT_EQ(written, content.size()) << path;
  }

  // Existing parents are fine, but the last folder must be new.
  void makeFolder(std::string_view relative) const {
    makeParents(relative);
    const std::string path = pathOf(relative);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
  }

  // The target is stored as given, so a relative one resolves from the link's own folder.
  void makeSymbolicLink(std::string_view target, std::string_view relative) const {
    makeParents(relative);
    const std::string path = pathOf(relative);
    ASSERT_EQ(::symlink(std::string(target).c_str(), path.c_str()), 0)
        << path << ": " << std::strerror(errno);
  }

  void makeFifo(std::string_view relative) const {
    makeParents(relative);
    const std::string path = pathOf(relative);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path << ": " << std::strerror(errno);
  }

  void rename(std::string_view from, std::string_view to) const {
    ASSERT_EQ(::rename(pathOf(from).c_str(), pathOf(to).c_str()), 0) << std::strerror(errno);
  }

  // Sets both access and modification time, to the nanosecond.
  void setModificationTime(std::string_view relative, std::int64_t seconds,
                           long nanoseconds = 0) const {
    const std::string path = pathOf(relative);
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // With AT_SYMLINK_NOFOLLOW a link's own times change, not its target's.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path << ": " << std::strerror(errno);
  }

 private:
  void makeParents(std::string_view relative) const {
    // For "a/b/c.txt" this makes "a", then "a/b"; the part after the last slash is left to the
    // caller.
    for (auto slash = relative.find('/'); slash != std::string_view::npos;
         slash = relative.find('/', slash + 1)) {
      const std::string parent = pathOf(relative.substr(0, slash));
      if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
        ADD_FAILURE() << parent << ": " << std::strerror(errno);
      }
    }
  }

  std::string path_;
};

}  // namespace quillantra::testsupport
