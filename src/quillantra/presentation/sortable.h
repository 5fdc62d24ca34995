#pragma once

#include <concepts>
#include <string>

#include "quillantra/text/unicode_text.h"

namespace quillantra {

// A value with a display title.
template <class T>
concept Titled = requires(const T& value) {
  { value.title() } -> std::convertible_to<std::string_view>;
};

// The ordering of titled values by title: Unicode scalar values of the NFC forms, so
// case-sensitive, independent of the user's locale, and canonically equivalent titles tie.
// A strict weak ordering, fit for stable sorts.
struct ByTitle {
  template <Titled T>
  [[nodiscard]] bool operator()(const T& first, const T& second) const {
    return textCompare(first.title(), second.title()) < 0;
  }
};

inline constexpr ByTitle byTitle{};

}  // namespace quillantra
