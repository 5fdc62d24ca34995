// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"
#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

// Texts from gettext message catalogues: <localeDirectory>/<language>/LC_MESSAGES/<domain>.mo,
// the language chosen by the process's LC_MESSAGES locale and the LANGUAGE variable as gettext
// does. The comment travels only into the catalogue sources, where translators read it.
class QUILLANTRA_EXPORT GettextLocalizedStrings final : public LocalizedStrings {
 public:
  // Binds the domain to the directory (the system's locale directory when empty), with texts
  // delivered in UTF-8. The binding is the process's: the last object made for a domain wins.
  GettextLocalizedStrings(std::string textDomain, const std::string& localeDirectory);

  [[nodiscard]] std::optional<std::string> lookUp(std::string_view key,
                                                  std::string_view comment) const override;

 private:
  std::string textDomain_;
};

}  // namespace quillantra
