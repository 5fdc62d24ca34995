// SPDX-License-Identifier: MIT
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// A string that is never empty (it may consist of blanks). Compared as Unicode text:
// canonically equivalent strings are equal.
class QUILLANTRA_EXPORT ContentfulString {
 public:
  // The string, when it is not empty.
  [[nodiscard]] static std::optional<ContentfulString> from(std::string value);

  // The text, never empty.
  [[nodiscard]] const std::string& value() const { return value_; }
  // For logs: the text itself.
  [[nodiscard]] const std::string& description() const { return value_; }

  // The text with `prefix` put in front.
  [[nodiscard]] ContentfulString prepending(std::string_view prefix) const;
  // The text with `suffix` appended.
  [[nodiscard]] ContentfulString appending(std::string_view suffix) const;
  // Case-sensitive search; the empty string is never contained.
  [[nodiscard]] bool contains(std::string_view needle) const;
  // The text in lower case (Unicode case mapping, independent of the locale).
  [[nodiscard]] std::string lowercased() const;

  bool operator==(const ContentfulString& other) const;
  std::strong_ordering operator<=>(const ContentfulString& other) const;

 private:
  explicit ContentfulString(std::string value) : value_(std::move(value)) {}
  std::string value_;
};

// Concatenation; the result is never empty because one side is not.
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString operator+(std::string_view lhs,
                                                           const ContentfulString& rhs);
// Concatenation of two non-empty strings.
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString operator+(const ContentfulString& lhs,
                                                           const ContentfulString& rhs);
// Concatenation; the result is never empty because one side is not.
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString operator+(const ContentfulString& lhs,
                                                           std::string_view rhs);
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString
// Concatenation with an optional right side: only the left side when it is absent.
operator+(const ContentfulString& lhs, const std::optional<ContentfulString>& rhs);

// The value when present and not empty.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<ContentfulString> contentful(
    const std::optional<std::string>& value);
// The value when it is not empty.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<ContentfulString> contentful(std::string value);
// The non-empty strings of the list, in order; an absent list gives an empty list.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<ContentfulString> contentful(
    const std::optional<std::vector<std::string>>& values);

}  // namespace quillantra

template <>
struct std::hash<quillantra::ContentfulString> {
  std::size_t operator()(const quillantra::ContentfulString& s) const noexcept;
};
