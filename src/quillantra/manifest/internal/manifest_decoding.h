// SPDX-License-Identifier: MIT
#pragma once

// Reading a plugin's manifest.json into a Manifest.
//
//   auto manifest = decodeManifest(bytes);
//   if (!manifest) log("manifest.json: " + manifest.error().describe());
//
// The top-level keys are read in this order, and the first one that fails decides the error:
// name, title, description, version, releaseDate, appVersion, authors, input, output,
// dependencies. All ten are required; null counts as a missing value. Keys not named here are
// ignored at every level.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "quillantra/decoding/decoding_error.h"
#include "quillantra/decoding/internal/json_reader.h"
#include "quillantra/manifest/manifest.h"
#include "quillantra/manifest/manifest_error.h"
#include "quillantra/pathutils/filename.h"
#include "quillantra/version/version.h"

namespace quillantra {

// The manifest in `bytes` (one JSON object, see json_text.h for what the text must be); never
// a partial result.
[[nodiscard]] std::expected<Manifest, ManifestError> decodeManifest(std::string_view bytes);

// A version is one JSON string, read leniently by Version::fromString, whose ParsingError is
// passed on unchanged.
[[nodiscard]] std::expected<Version, ManifestError> decodeVersion(const JsonReader& value);
[[nodiscard]] nlohmann::json encodeVersion(const Version& version);

// A file name is one non-empty JSON string, taken unchanged; the empty string fails with
// Filename::DecodingError::emptyFilename.
[[nodiscard]] std::expected<Filename, ManifestError> decodeFilename(const JsonReader& value);

}  // namespace quillantra
