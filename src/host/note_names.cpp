// SPDX-License-Identifier: MIT
#include "quillantra/host/note_names.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace quillantra {

namespace {

// Sorts in up to `threads` parts at once, then merges the parts: a hundred thousand names sort
// in a fraction of the time one thread needs, and the listing is all that comes before.
void sortInParts(std::vector<std::string_view>& names, std::size_t threads) {
  constexpr std::size_t kLeastPerPart = 8192;
  const std::size_t parts = std::clamp<std::size_t>(names.size() / kLeastPerPart, 1, threads);
  std::vector<std::size_t> bounds(parts + 1);
  for (std::size_t i = 0; i <= parts; ++i) bounds[i] = names.size() * i / parts;
  const auto sortPart = [&](std::size_t i) {
    std::sort(names.begin() + bounds[i], names.begin() + bounds[i + 1]);
  };
  {
    std::vector<std::jthread> helpers;
    std::size_t started = 1;
    try {
      for (; started < parts; ++started) helpers.emplace_back(sortPart, started);
    } catch (const std::system_error&) {
      // No more threads to be had: this one sorts the rest.
    }
    for (std::size_t i = started; i < parts; ++i) sortPart(i);
    sortPart(0);
  }
  for (std::size_t width = 1; width < parts; width *= 2) {
    for (std::size_t i = 0; i + width < parts; i += 2 * width) {
      std::inplace_merge(names.begin() + bounds[i], names.begin() + bounds[i + width],
                         names.begin() + bounds[std::min(i + 2 * width, parts)]);
    }
  }
}

}  // namespace

NoteNames NoteNames::sorted(std::vector<std::string_view> order, std::size_t threads) {
  sortInParts(order, threads);
  std::size_t total = 0;
  for (const std::string_view name : order) total += name.size();
  NoteNames result;
  result.bytes_.reserve(total);
  result.starts_.reserve(order.size() + 1);
  for (const std::string_view name : order) {
    result.starts_.push_back(result.bytes_.size());
    result.bytes_ += name;
  }
  result.starts_.push_back(result.bytes_.size());
  return result;
}

bool NoteNames::contains(std::string_view name) const {
  std::size_t low = 0;
  std::size_t high = size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if ((*this)[middle] < name) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < size() && (*this)[low] == name;
}

}  // namespace quillantra
