// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>

namespace quillantra {

// The element at index, or nothing when index is past the end.
template <typename Container>
[[nodiscard]] auto safeSubscript(const Container& container, std::size_t index)
    -> std::optional<typename Container::value_type> {
  if (index >= container.size()) return std::nullopt;
  return container[index];
}

}  // namespace quillantra
