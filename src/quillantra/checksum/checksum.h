// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "quillantra/export.h"

namespace quillantra {

// The fingerprint of a file or a plugin folder: for a computed checksum, 64 lowercase
// hexadecimal digits of a SHA-256 digest.
class QUILLANTRA_EXPORT Checksum {
 public:
  // A checksum of the given value (64 lowercase hexadecimal digits when made by the library).
  explicit Checksum(std::string value) : value_(std::move(value)) {}

  // The digest in lowercase hexadecimal.
  [[nodiscard]] const std::string& value() const { return value_; }
  // The value in double quotation marks, as it appears in logs.
  [[nodiscard]] std::string description() const { return "\"" + value_ + "\""; }

  bool operator==(const Checksum&) const = default;

 private:
  std::string value_;
};

}  // namespace quillantra

template <>
struct std::hash<quillantra::Checksum> {
  std::size_t operator()(const quillantra::Checksum& c) const noexcept {
    return std::hash<std::string>{}(c.value());
  }
};
