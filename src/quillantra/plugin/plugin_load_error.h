// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <variant>

#include "quillantra/checksum/checksum_error.h"
#include "quillantra/export.h"
#include "quillantra/files/file_error.h"
#include "quillantra/manifest/manifest_error.h"
#include "quillantra/pathutils/path.h"

namespace quillantra {

// Why a plugin folder could not be loaded: the error of the first step that failed, unchanged.
// The fingerprint of the folder fails with a ChecksumFailure; reading manifest.json or main.js
// with a FileError; decoding the manifest with a ManifestError.
class QUILLANTRA_EXPORT PluginLoadError {
 public:
  // The error of the step that failed, unchanged.
  using Cause = std::variant<ChecksumFailure, FileError, ManifestError>;

  // The failure `cause` of loading `folder`.
  PluginLoadError(Folder folder, Cause cause)
      : folder_(std::move(folder)), cause_(std::move(cause)) {}

  // The plugin folder that was being loaded.
  [[nodiscard]] const Folder& folder() const { return folder_; }
  // The error of the step that failed, unchanged.
  [[nodiscard]] const Cause& cause() const { return cause_; }

  // One line naming the faulty file by its path inside the plugin folder:
  // "manifest.json: output.onCompletion: ...", "main.js: cannot read file: No such file or
  // directory", ".hidden/x: is a symbolic link, ...". The folder itself goes by its full path.
  [[nodiscard]] std::string describe() const;

  bool operator==(const PluginLoadError&) const = default;

 private:
  Folder folder_;
  Cause cause_;
};

}  // namespace quillantra
