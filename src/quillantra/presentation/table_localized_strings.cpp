// SPDX-License-Identifier: MIT
#include "quillantra/presentation/table_localized_strings.h"

namespace quillantra {

// Matches the English text exactly, case included; a miss gives nullopt rather than the key, and
// the comment plays no part.
std::optional<std::string> TableLocalizedStrings::lookUp(std::string_view key,
                                                         std::string_view) const {
  const auto found = table_.find(key);
  if (found == table_.end()) return std::nullopt;
  return found->second;
}

}  // namespace quillantra
