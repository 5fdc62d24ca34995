// SPDX-License-Identifier: MIT
#pragma once

// The user-visible texts of the management screen are looked up in the host's tables: the host
// installs one LocalizedStrings for the process; without one, or without an entry, a text's key
// (its English form) is shown.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"

namespace quillantra {

// A table of translated texts, supplied by the host.
class QUILLANTRA_EXPORT LocalizedStrings {
 public:
  virtual ~LocalizedStrings() = default;

  // The translation of key, or no value when the table has none. The comment is the
  // translator's note that goes with the key; tables may ignore it. Called from any thread.
  [[nodiscard]] virtual std::optional<std::string> lookUp(std::string_view key,
                                                          std::string_view comment) const = 0;
};

// Makes strings the process's table; an empty pointer removes it. Safe to call from any thread,
// though a host normally calls it once at start-up.
QUILLANTRA_EXPORT void installLocalizedStrings(std::shared_ptr<const LocalizedStrings> strings);

// The installed table's text for key, or key itself.
[[nodiscard]] QUILLANTRA_EXPORT std::string localizedString(std::string_view key,
                                                            std::string_view comment);

// Puts argument in place of each "%@" and "%1$@" of a translated format; "%%" becomes "%" and
// every other character, other "%" sequences included, is kept as it is. The format is never
// handed to printf, so a translation holding "%s" or "%n" is only text.
[[nodiscard]] QUILLANTRA_EXPORT std::string formatWithObject(std::string_view format,
                                                             std::string_view argument);

}  // namespace quillantra
