// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "quillantra/decoding/decoding_error.h"
#include "quillantra/export.h"
#include "quillantra/pathutils/filename.h"
#include "quillantra/version/version.h"

namespace quillantra {

// Why a manifest could not be read: the error of the first value that failed, unchanged, and
// where that value is.
class QUILLANTRA_EXPORT ManifestError {
 public:
  // The error of the value that failed, unchanged.
  using Cause = std::variant<DecodingError, Version::ParsingError, Filename::DecodingError>;

  // A JSON-level fault; the place is the error's own coding path.
  ManifestError(DecodingError error);  // NOLINT(google-explicit-constructor): errors convert
  // A version text without a number; `text` is the string that was read.
  ManifestError(Version::ParsingError error, CodingPath codingPath, std::string text);
  // A file name that is empty; `codingPath` is where it was read.
  ManifestError(Filename::DecodingError error, CodingPath codingPath);

  // The error of the value that failed, unchanged.
  [[nodiscard]] const Cause& cause() const { return cause_; }
  // Where the value that failed is, from the manifest's root.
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

}  // namespace quillantra
