// SPDX-License-Identifier: MIT
#include "quillantra/files/internal/file_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

namespace quillantra {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Opens a folder below `rootFd` without following a final link.
UniqueDir openFolder(int rootFd, const std::string& relative) {
  const int fd =
      ::openat(rootFd, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) ::close(fd);
  return UniqueDir(dir);
}

bool isFolderEntry(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  // Some file systems do not report types while listing.
  struct stat status {};
  return ::fstatat(::dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(status.st_mode);
}

class PosixFileManager final : public FileManager {
 public:
  std::expected<std::vector<std::string>, FileError> listRecursively(
      const std::string& folderPath) const override {
    auto failure = [&](int errorNumber) {
      return std::unexpected(
          FileError{FileError::Operation::listFolder, folderPath, errorNumber, {}});
    };
    // The root stays open for the whole listing; sub-folders are opened relative to it.
    UniqueDir root(::opendir(folderPath.c_str()));
    if (!root) return failure(errno);
    const int rootFd = ::dirfd(root.get());

    try {
      std::vector<std::string> entries;
      // Folders still to be listed, relative to the root. Working from a list rather than by
      // recursion keeps two descriptors open however deep the tree is.
      // The root is the empty relative path.
      std::vector<std::string> pending(1);
      while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        const bool isRoot = relative.empty();
        UniqueDir subFolder;
        if (!isRoot) {
          subFolder = openFolder(rootFd, relative);
          // An unreadable sub-folder is still listed as an entry of its own; its contents
          // stay unknown.
          if (!subFolder) continue;
        }
        DIR* const dir = isRoot ? root.get() : subFolder.get();
        for (;;) {
          errno = 0;
          const dirent* entry = ::readdir(dir);
          if (entry == nullptr) {
            if (errno != 0 && isRoot) return failure(errno);
            break;
          }
          const std::string_view name = entry->d_name;
          if (name == "." || name == "..") continue;
          std::string path = isRoot ? std::string(name) : relative + "/" + std::string(name);
          if (isFolderEntry(dir, *entry)) pending.push_back(path);
          entries.push_back(std::move(path));
        }
      }
      return entries;
    } catch (const std::bad_alloc&) {
      return failure(ENOMEM);
    }
  }

  std::expected<FileAttributes, FileError> attributes(const std::string& path) const override {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      return std::unexpected(FileError{FileError::Operation::readAttributes, path, errno, {}});
    }
    return attributesOf(status);
  }

  std::expected<OpenedEntry, FileError> openEntry(const std::string& path) const override {
    // O_NOFOLLOW: a final link is not opened (ELOOP), O_NONBLOCK and O_NOCTTY: a FIFO or a
    // terminal neither waits for a writer nor is adopted. Whatever cannot be opened (a link, a
    // socket, an unreadable file) is looked at with lstat, exactly as attributes() does, and
    // reading it later fails or is refused as it would have been.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      return OpenedEntry{QUILLANTRA_TRY(this->attributes(path)), std::nullopt};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(FileError{FileError::Operation::readAttributes, path, error, {}});
    }
    OpenedEntry entry{attributesOf(status), std::nullopt};
    if (entry.attributes.type == FileAttributes::Type::regular) {
      entry.file.emplace(fd, std::max<std::int64_t>(status.st_size, 0));
    } else {
      ::close(fd);
    }
    return entry;
  }

 private:
  static FileAttributes attributesOf(const struct stat& status) {
    FileAttributes attributes;
    attributes.type = fileTypeOfMode(status.st_mode);
    attributes.modificationDate = static_cast<double>(status.st_mtim.tv_sec) +
                                  static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    attributes.size = status.st_size;
    attributes.posixPermissions = status.st_mode & 07777;
    attributes.ownerAccountID = status.st_uid;
    attributes.groupOwnerAccountID = status.st_gid;
    attributes.systemFileNumber = status.st_ino;
    attributes.referenceCount = status.st_nlink;
    return attributes;
  }
};

}  // namespace

const FileManager& defaultFileManager() {
  static const PosixFileManager manager;
  return manager;
}

}  // namespace quillantra
