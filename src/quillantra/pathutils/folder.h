// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/pathutils/url.h"

namespace quillantra {

class Basename;
class Filename;
class FileURL;

// A directory location: a file URL whose path ends in "/".
class QUILLANTRA_EXPORT Folder {
 public:
  // The folder at a file URL; no value for a URL of another scheme.
  [[nodiscard]] static std::optional<Folder> fromURL(Url url);
  // The folder at a file-system path; a missing trailing "/" is added and a relative path is
  // taken relative to the current working directory.
  [[nodiscard]] static Folder atPath(std::string_view path);

  // The folder's file URL.
  [[nodiscard]] const Url& url() const { return url_; }
  // The folder's path, without a trailing "/" (except for the root).
  [[nodiscard]] std::string path() const { return url_.path(); }
  // For logs: Folder(path="PATH").
  [[nodiscard]] std::string description() const { return "Folder(path=\"" + path() + "\")"; }

  // The file `basename` inside this folder.
  [[nodiscard]] FileURL fileURL(const Basename& basename) const;
  // The file `filename` inside this folder, with `pathExtension` appended when not empty.
  [[nodiscard]] FileURL fileURL(const Filename& filename, std::string pathExtension) const;

  bool operator==(const Folder& other) const {
    return url_.absoluteString() == other.url_.absoluteString();
  }

 private:
  explicit Folder(Url url) : url_(std::move(url)) {}
  Url url_;
};

}  // namespace quillantra
