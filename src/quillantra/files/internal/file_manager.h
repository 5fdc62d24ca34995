// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "quillantra/base/internal/try.h"
#include "quillantra/files/internal/file_attributes.h"
#include "quillantra/files/file_error.h"
#include "quillantra/files/internal/open_file.h"

namespace quillantra {

// The file-system access that folder fingerprints need. Hosts and tests may supply their own;
// defaultFileManager() is the real file system.
class FileManager {
 public:
  virtual ~FileManager() = default;

  // The paths of every entry below the folder at `folderPath`, relative to it, with "/"
  // between components and no leading "./", in no particular order. Hidden entries are
  // included; a sub-folder is listed as an entry of its own and descended into; a symbolic
  // link is listed but never followed. Fails when the folder itself cannot be listed.
  [[nodiscard]] virtual std::expected<std::vector<std::string>, FileError> listRecursively(
      const std::string& folderPath) const = 0;

  // The attributes of the entry at `path`, not following a final symbolic link.
  [[nodiscard]] virtual std::expected<FileAttributes, FileError> attributes(
      const std::string& path) const = 0;

  // The attributes of the entry at `path`, as attributes() gives them, and, where the file
  // manager can, the entry opened for reading when it is a regular file. The default only
  // asks attributes(); the POSIX one opens the entry without following a final link and takes
  // the attributes from the open file, so that a fingerprint makes one status call per file.
  [[nodiscard]] virtual std::expected<OpenedEntry, FileError> openEntry(
      const std::string& path) const {
    return OpenedEntry{QUILLANTRA_TRY(this->attributes(path)), std::nullopt};
  }
};

// The POSIX file system. One shared instance, safe to use from several threads.
[[nodiscard]] const FileManager& defaultFileManager();

}  // namespace quillantra
