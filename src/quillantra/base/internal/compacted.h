// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

namespace quillantra {

// The present values of a list of optional values, in the order they stand.
template <typename T>
[[nodiscard]] std::vector<T> compacted(const std::vector<std::optional<T>>& values) {
  std::vector<T> present;
  present.reserve(values.size());
  for (const auto& value : values) {
    if (value) present.push_back(*value);
  }
  return present;
}

}  // namespace quillantra
