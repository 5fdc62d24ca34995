// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quillantra/export.h"

namespace quillantra {

// The file names of a folder's notes, in byte order, held in one buffer: a folder of a hundred
// thousand notes then costs its names' bytes and an offset each, not a string object and an
// allocation each, for as long as the provider keeps its listing.
class QUILLANTRA_EXPORT NoteNames {
 public:
  // The names in byte order (duplicates kept), sorted in parts by up to `threads` threads at
  // once when there are many.
  [[nodiscard]] static NoteNames sorted(std::vector<std::string_view> names,
                                        std::size_t threads = 1);

  // How many names there are.
  [[nodiscard]] std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  // The name at index i, in byte order.
  [[nodiscard]] std::string_view operator[](std::size_t i) const {
    return std::string_view(bytes_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  // Whether `name` is one of the names, byte for byte.
  [[nodiscard]] bool contains(std::string_view name) const;

 private:
  std::string bytes_;
  std::vector<std::size_t> starts_;  // where each name starts, then the end of the last
};

}  // namespace quillantra
