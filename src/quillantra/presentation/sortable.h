// SPDX-License-Identifier: MIT
#pragma once

#include <compare>
#include <concepts>
#include <string_view>

#include "quillantra/export.h"

namespace quillantra {

// The order of textCompare (Unicode scalar values of the NFC forms), with a fast path for the
// usual titles that are already valid NFC UTF-8: their byte order is that order.
[[nodiscard]] QUILLANTRA_EXPORT std::strong_ordering titleCompare(std::string_view a,
                                                                  std::string_view b);

// A value with a display title.
template <class T>
concept Titled = requires(const T& value) {
  { value.title() } -> std::convertible_to<std::string_view>;
};

// The ordering of titled values by title: Unicode scalar values of the NFC forms, so
// case-sensitive, independent of the user's locale, and canonically equivalent titles tie.
// A strict weak ordering, fit for stable sorts.
struct QUILLANTRA_EXPORT ByTitle {
  template <Titled T>
  // Whether `first` comes before `second`.
  [[nodiscard]] bool operator()(const T& first, const T& second) const {
    return titleCompare(first.title(), second.title()) < 0;
  }
};

// The ordering by title, ready to pass to a sort.
inline constexpr ByTitle byTitle{};

}  // namespace quillantra
