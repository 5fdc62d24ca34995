// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/pathutils/filename.h"

namespace quillantra {

// A file name with its extension ("main" and "js"); the extension may be empty.
class QUILLANTRA_EXPORT Basename {
 public:
  // A file name and the extension it is used with (empty for none).
  Basename(Filename filename, std::string pathExtension)
      : filename_(std::move(filename)), pathExtension_(std::move(pathExtension)) {}
  // The last path component of `url`, split at its last dot; no value for the root.
  [[nodiscard]] static std::optional<Basename> fromURL(const Url& url);

  // The name without the extension.
  [[nodiscard]] const Filename& filename() const { return filename_; }
  // The extension without the dot; empty for none.
  [[nodiscard]] const std::string& pathExtension() const { return pathExtension_; }
  // "main.js"; with an empty extension the file name alone.
  [[nodiscard]] std::string string() const;
  // For logs: "Basename(NAME)".
  [[nodiscard]] std::string description() const { return "Basename(" + string() + ")"; }

  // The entry of this name (and extension) inside `base`.
  [[nodiscard]] Url url(const Url& base) const;
  // The entry of this name (and extension) inside the folder `base`.
  [[nodiscard]] Url url(const Folder& base) const;
  // The file of this name (and extension) inside the folder `base`.
  [[nodiscard]] FileURL fileURL(const Folder& base) const;

  bool operator==(const Basename& other) const;

 private:
  Filename filename_;
  std::string pathExtension_;
};

}  // namespace quillantra

template <>
struct std::hash<quillantra::Basename> {
  std::size_t operator()(const quillantra::Basename& b) const noexcept;
};
