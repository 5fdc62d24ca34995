// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/pathutils/basename.h"
#include "quillantra/pathutils/folder.h"

namespace quillantra {

// A file in a folder.
class QUILLANTRA_EXPORT FileURL {
 public:
  // The file `basename` inside `folder`.
  FileURL(Folder folder, Basename basename)
      : folder_(std::move(folder)), basename_(std::move(basename)) {}
  // No value for a URL that is not a file URL, names a directory, or has no file name.
  [[nodiscard]] static std::optional<FileURL> from(const Url& url);

  // The folder that holds the file.
  [[nodiscard]] const Folder& folder() const { return folder_; }
  // The file's name and extension.
  [[nodiscard]] const Basename& basename() const { return basename_; }
  // The file's name.
  [[nodiscard]] const Filename& filename() const { return basename_.filename(); }
  // The folder's URL with the file name appended as one component, then the extension.
  [[nodiscard]] Url url() const;
  // The path of url().
  [[nodiscard]] std::string path() const { return url().path(); }

  bool operator==(const FileURL& other) const {
    return folder_ == other.folder_ && basename_.filename() == other.basename_.filename() &&
           basename_.pathExtension() == other.basename_.pathExtension();
  }

 private:
  Folder folder_;
  Basename basename_;
};

// Joining a name to a folder. The path form of a join is the result's path():
// (folder + filename).path() is "/tmp/x/a", (folder + basename).path() is "/tmp/x/a.js".
[[nodiscard]] QUILLANTRA_EXPORT FileURL operator+(const Folder& folder, const Filename& filename);
// The file `basename` inside `folder`.
[[nodiscard]] QUILLANTRA_EXPORT FileURL operator+(const Folder& folder, const Basename& basename);

}  // namespace quillantra
