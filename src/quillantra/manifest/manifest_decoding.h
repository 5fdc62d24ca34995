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

#include "pathutils/filename.h"
#include "quillantra/decoding/decoding_error.h"
#include "quillantra/decoding/json_reader.h"
#include "quillantra/manifest/manifest.h"
#include "version/version.h"

namespace quillantra {

// Why a manifest could not be read: the error of the first value that failed, unchanged, and
// where that value is.
class ManifestError {
 public:
  using Cause = std::variant<DecodingError, Version::ParsingError, Filename::DecodingError>;

  // A JSON-level fault; the place is the error's own coding path.
  ManifestError(DecodingError error);  // NOLINT(google-explicit-constructor): errors convert
  // A version text without a number; `text` is the string that was read.
  ManifestError(Version::ParsingError error, CodingPath codingPath, std::string text);
  ManifestError(Filename::DecodingError error, CodingPath codingPath);

  [[nodiscard]] const Cause& cause() const { return cause_; }
  [[nodiscard]] const CodingPath& codingPath() const { return codingPath_; }
  // The text that was read, for causes whose own message does not quote it.
  [[nodiscard]] const std::optional<std::string>& text() const { return text_; }

  // One line: the coding path, then what was found and what was expected, e.g.
  // `version: Version.init(string:) expects to find at least one number (found "abc")`.
  [[nodiscard]] std::string describe() const;

  bool operator==(const ManifestError&) const = default;

 private:
  Cause cause_;
  CodingPath codingPath_;
  std::optional<std::string> text_;
};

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
