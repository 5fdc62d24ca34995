// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"
#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

// Texts held in memory, keyed by the English text.
class QUILLANTRA_EXPORT TableLocalizedStrings final : public LocalizedStrings {
 public:
  // Holds `table`: the translated texts by their English text.
  explicit TableLocalizedStrings(std::map<std::string, std::string, std::less<>> table)
      : table_(std::move(table)) {}

  [[nodiscard]] std::optional<std::string> lookUp(std::string_view key,
                                                  std::string_view comment) const override;

 private:
  std::map<std::string, std::string, std::less<>> table_;
};

}  // namespace quillantra
