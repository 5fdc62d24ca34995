// SPDX-License-Identifier: MIT
#pragma once

#include <compare>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"
#include "quillantra/pathutils/contentful_string.h"
#include "quillantra/pathutils/url.h"

namespace quillantra {

class Folder;
class FileURL;

// A file name without its extension; never empty.
class QUILLANTRA_EXPORT Filename {
 public:
  // Why a Filename could not be read from a manifest.
  enum class DecodingError { emptyFilename };

  // A file name that is known not to be empty.
  explicit Filename(ContentfulString value) : value_(std::move(value)) {}
  // The name, when it is not empty.
  [[nodiscard]] static std::optional<Filename> from(std::string name);
  // The URL's last path component without its extension, in NFC; no value for the root.
  [[nodiscard]] static std::optional<Filename> fromURL(const Url& url);
  // How a Filename is read from a JSON string: the empty string is refused, anything else is
  // taken unchanged.
  [[nodiscard]] static std::expected<Filename, DecodingError> decode(std::string name);

  // The name as a non-empty string.
  [[nodiscard]] const ContentfulString& value() const { return value_; }
  // The name as plain text.
  [[nodiscard]] const std::string& string() const { return value_.value(); }
  // For logs: "Filename(NAME)".
  [[nodiscard]] std::string description() const { return "Filename(" + string() + ")"; }

  // The entry of this name inside `base`, with `pathExtension` appended when not empty.
  [[nodiscard]] Url url(const Url& base, std::string_view pathExtension = {}) const;
  // The entry of this name inside the folder `base`, with `pathExtension` appended when not empty.
  [[nodiscard]] Url url(const Folder& base, std::string_view pathExtension = {}) const;
  // The file of this name inside the folder `base`, with `pathExtension` appended when not empty.
  [[nodiscard]] FileURL fileURL(const Folder& base, std::string pathExtension = {}) const;

  bool operator==(const Filename&) const = default;
  std::strong_ordering operator<=>(const Filename&) const = default;

 private:
  ContentfulString value_;
};

// The name with `rhs` appended.
[[nodiscard]] QUILLANTRA_EXPORT Filename operator+(const Filename& lhs, std::string_view rhs);

// "emptyFilename: a file name must not be empty".
[[nodiscard]] QUILLANTRA_EXPORT std::string describe(Filename::DecodingError error);

// The last path component without its extension, in NFC, whatever it is.
[[nodiscard]] QUILLANTRA_EXPORT std::string filenamePathComponent(const Url& url);

}  // namespace quillantra

template <>
struct std::hash<quillantra::Filename> {
  std::size_t operator()(const quillantra::Filename& f) const noexcept {
    return std::hash<quillantra::ContentfulString>{}(f.value());
  }
};
