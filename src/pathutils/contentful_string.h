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
  [[nodiscard]] static std::optional<ContentfulString> from(std::string value);

  [[nodiscard]] const std::string& value() const { return value_; }
  [[nodiscard]] const std::string& description() const { return value_; }

  [[nodiscard]] ContentfulString prepending(std::string_view prefix) const;
  [[nodiscard]] ContentfulString appending(std::string_view suffix) const;
  // Case-sensitive search; the empty string is never contained.
  [[nodiscard]] bool contains(std::string_view needle) const;
  [[nodiscard]] std::string lowercased() const;

  bool operator==(const ContentfulString& other) const;
  std::strong_ordering operator<=>(const ContentfulString& other) const;

 private:
  explicit ContentfulString(std::string value) : value_(std::move(value)) {}
  std::string value_;
};

[[nodiscard]] QUILLANTRA_EXPORT ContentfulString operator+(std::string_view lhs,
                                                           const ContentfulString& rhs);
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString operator+(const ContentfulString& lhs,
                                                           const ContentfulString& rhs);
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString operator+(const ContentfulString& lhs,
                                                           std::string_view rhs);
[[nodiscard]] QUILLANTRA_EXPORT ContentfulString
operator+(const ContentfulString& lhs, const std::optional<ContentfulString>& rhs);

[[nodiscard]] QUILLANTRA_EXPORT std::optional<ContentfulString> contentful(
    const std::optional<std::string>& value);
[[nodiscard]] QUILLANTRA_EXPORT std::optional<ContentfulString> contentful(std::string value);
// The non-empty strings of the list, in order; an absent list gives an empty list.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<ContentfulString> contentful(
    const std::optional<std::vector<std::string>>& values);

}  // namespace quillantra

template <>
struct std::hash<quillantra::ContentfulString> {
  std::size_t operator()(const quillantra::ContentfulString& s) const noexcept;
};
