// SPDX-License-Identifier: MIT
#pragma once

// What is surely a mistake in a manifest that still loads: a key that no reader looks at
// (most often a misspelt one), and an empty plugin name. Loading never looks at these; a tool
// that checks a plugin for its author shows them.

#include <string>
#include <string_view>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// One finding, e.g. `output.insertTex is not a known key; did you mean insertText?`.
struct ManifestWarning {
  // Where, from the manifest's root ("output.insertTex", "authors[1].nmae", "name").
  std::string path;
  // What is wrong there, after the path.
  std::string message;

  // The path and message as one line.
  [[nodiscard]] std::string describe() const { return path + " " + message; }
  bool operator==(const ManifestWarning&) const = default;
};

// The warnings for the manifest text `bytes`, in document order. A text that is no JSON object
// gives none: decoding reports that as its error.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<ManifestWarning> manifestWarnings(
    std::string_view bytes);

}  // namespace quillantra
