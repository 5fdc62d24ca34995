// SPDX-License-Identifier: MIT
#include "quillantra/host/internal/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quillantra/files/file_error.h"

namespace quillantra {

// Replaces a file so that a reader finds either the old content or the new, never a part of it.
// replaceFileAtomically fills a temporary file beside the target through writeWhole, syncs it and
// renames it over the path. writeWhole goes on after short writes and interrupted calls, and
// leaves errno set for its caller.
bool writeWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string folderOfPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::expected<void, PackageError> replaceFileAtomically(const std::string& path,
                                                        std::string_view text) {
  const std::string folder = folderOfPath(path);
  const auto slash = path.rfind('/');
  // The same folder keeps the rename within one file system.
  std::string temporary =
      folder + "/." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  const auto failure = [&](int error) {
    return std::unexpected(PackageError{PackageError::Kind::fileSystem,
                                        path + ": cannot write it: " + errorNumberText(error)});
  };
  if (fd < 0) return failure(errno);
  // mkostemp creates the file with mode 0600, so other users could not read it without this.
  bool ok = ::fchmod(fd, 0644) == 0;
  ok = ok && writeWhole(fd, text);
  ok = ok && ::fsync(fd) == 0;
  // Taken before close() and unlink(), which may overwrite errno.
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return failure(error);
  }
  // The rename already stands, so a failed sync of the folder is not reported.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quillantra
