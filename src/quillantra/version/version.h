// SPDX-License-Identifier: MIT
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "quillantra/export.h"

namespace quillantra {

// A three-part version number such as 1.2.0, with a lenient reader for what manifest authors
// write. The components are stored as given; versions made by the reader are never negative.
class QUILLANTRA_EXPORT Version {
 public:
  // The reader's one failure: no piece of the text is a number.
  struct ParsingError {
    // What was wrong with the text.
    std::string message;

    // One line for logs: the message.
    [[nodiscard]] const std::string& describe() const { return message; }
    bool operator==(const ParsingError&) const = default;
  };

  // The version major.minor.patch, as given.
  constexpr Version(int64_t major, int64_t minor, int64_t patch)
      : major_(major), minor_(minor), patch_(patch) {}

  // Cuts the text at full stops (whole user-perceived characters, at most three cuts), reads
  // each piece as an optionally signed run of ASCII digits that fits 64 bits, skips the pieces
  // that are not, and takes the absolute values of the first three numbers. Missing minor
  // and patch numbers are 0. A piece of exactly -9223372036854775808 has no absolute value
  // in range and is skipped like any other piece that is not a number.
  [[nodiscard]] static std::expected<Version, ParsingError> fromString(std::string_view text);

  // The first component.
  [[nodiscard]] constexpr int64_t major() const { return major_; }
  // The second component.
  [[nodiscard]] constexpr int64_t minor() const { return minor_; }
  // The third component.
  [[nodiscard]] constexpr int64_t patch() const { return patch_; }

  // "major.minor.patch", always three components.
  [[nodiscard]] std::string string() const;

  constexpr bool operator==(const Version&) const = default;
  constexpr std::strong_ordering operator<=>(const Version&) const = default;

 private:
  int64_t major_;
  int64_t minor_;
  int64_t patch_;
};

}  // namespace quillantra
