// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// How one file of a plugin differs from when the plugin was enabled.
struct QUILLANTRA_EXPORT FileChange {
  // Other bytes; the same bytes with another modification time; a new file; a file gone.
  enum class Kind { contentChanged, onlyTouched, added, removed };

  // The file's name in the plugin folder.
  std::string filename;
  // How it changed.
  Kind kind;

  // "main.js: content changed", "main.js: only touched", "main.js: added", "main.js: removed",
  // the kind localised.
  [[nodiscard]] std::string text() const;

  bool operator==(const FileChange&) const = default;
};

}  // namespace quillantra
