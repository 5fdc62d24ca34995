// SPDX-License-Identifier: MIT
#pragma once

// Reading a plugin's manifest.json into a Manifest, as loading the plugin does: for a tool or
// an editor that checks a manifest before it is part of a folder.
//
//   auto manifest = decodeManifest(bytes);
//   if (!manifest) log("manifest.json: " + manifest.error().describe());

#include <expected>
#include <string_view>

#include "quillantra/export.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/manifest/manifest_error.h"

namespace quillantra {

// The manifest in `bytes`, one JSON object in UTF-8; never a partial result. The top-level keys
// are read in this order, and the first one that fails decides the error: name, title,
// description, version, releaseDate, appVersion, authors, input, output, dependencies. All ten
// are required; null counts as a missing value. Keys not named here are ignored at every level.
// Text that is not JSON fails too, with the place where it stops being JSON.
[[nodiscard]] QUILLANTRA_EXPORT std::expected<Manifest, ManifestError> decodeManifest(
    std::string_view bytes);

}  // namespace quillantra
