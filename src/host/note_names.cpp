#include "host/note_names.h"

#include <algorithm>

namespace quillantra {

NoteNames NoteNames::sorted(std::vector<std::string_view> order) {
  std::sort(order.begin(), order.end());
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
