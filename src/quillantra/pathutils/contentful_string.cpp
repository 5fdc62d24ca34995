// SPDX-License-Identifier: MIT
#include "quillantra/pathutils/contentful_string.h"

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

// The constructor is private and checks nothing, so this test is what keeps the empty string out.
// Only the length counts, and " " passes.
std::optional<ContentfulString> ContentfulString::from(std::string value) {
  if (value.empty()) return std::nullopt;
  return ContentfulString(std::move(value));
}

// Skips from() because value_ is already non-empty, so the joined text cannot be empty even with
// an empty prefix.
ContentfulString ContentfulString::prepending(std::string_view prefix) const {
  return ContentfulString(std::string(prefix) + value_);
}

ContentfulString ContentfulString::appending(std::string_view suffix) const {
  return ContentfulString(value_ + std::string(suffix));
}

// std::string::find reports an empty needle at position 0, hence the separate test. The search
// matches bytes, so unlike == it does not find a composed é in a decomposed one.
bool ContentfulString::contains(std::string_view needle) const {
  return !needle.empty() && value_.find(needle) != std::string::npos;
}

// The qualifier is needed: inside the class the plain name would find this member, which takes no
// argument.
std::string ContentfulString::lowercased() const { return quillantra::lowercased(value_); }

bool ContentfulString::operator==(const ContentfulString& other) const {
  return textEquals(value_, other.value_);
}

std::strong_ordering ContentfulString::operator<=>(const ContentfulString& other) const {
  return textCompare(value_, other.value_);
}

ContentfulString operator+(std::string_view lhs, const ContentfulString& rhs) {
  return rhs.prepending(lhs);
}
ContentfulString operator+(const ContentfulString& lhs, const ContentfulString& rhs) {
  return lhs.appending(rhs.value());
}
ContentfulString operator+(const ContentfulString& lhs, std::string_view rhs) {
  return lhs.appending(rhs);
}
ContentfulString operator+(const ContentfulString& lhs,
                           const std::optional<ContentfulString>& rhs) {
  return rhs ? lhs + *rhs : lhs;
}

std::optional<ContentfulString> contentful(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return ContentfulString::from(*value);
}

std::optional<ContentfulString> contentful(std::string value) {
  return ContentfulString::from(std::move(value));
}

// Dropped entries shift the later ones, so positions need not match the input: {"a", "", "b"}
// gives "b" at index 1.
std::vector<ContentfulString> contentful(const std::optional<std::vector<std::string>>& values) {
  std::vector<ContentfulString> result;
  if (!values) return result;
  for (const auto& v : *values) {
    if (auto c = ContentfulString::from(v)) result.push_back(std::move(*c));
  }
  return result;
}

}  // namespace quillantra

std::size_t std::hash<quillantra::ContentfulString>::operator()(
    const quillantra::ContentfulString& s) const noexcept {
  // Must agree with ==, which treats canonically equivalent strings as equal, so hashing the raw
  // bytes would break lookups in unordered containers.
  return quillantra::textHash(s.value());
}
