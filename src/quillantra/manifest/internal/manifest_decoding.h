// SPDX-License-Identifier: MIT
#pragma once

// The readers of the manifest's parts that other documents share; the manifest itself is read
// by decodeManifest (manifest_json.h).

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
#include "quillantra/manifest/manifest_json.h"
#include "quillantra/pathutils/filename.h"
#include "quillantra/version/version.h"

namespace quillantra {

// A version is one JSON string, read leniently by Version::fromString, whose ParsingError is
// passed on unchanged.
[[nodiscard]] std::expected<Version, ManifestError> decodeVersion(const JsonReader& value);
[[nodiscard]] nlohmann::json encodeVersion(const Version& version);

// A file name is one non-empty JSON string, taken unchanged; the empty string fails with
// Filename::DecodingError::emptyFilename.
[[nodiscard]] std::expected<Filename, ManifestError> decodeFilename(const JsonReader& value);

}  // namespace quillantra
