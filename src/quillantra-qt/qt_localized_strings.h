// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "quillantra/export.h"
#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

// Texts from Qt's translation system: every key is looked up with QCoreApplication::translate
// in the one context "Quillantra", so whatever translators the host installed answer it. The
// key's comment is the translators' comment of the catalogue (translations/quillantra.ts) and
// takes no part in the lookup.
class QUILLANTRA_EXPORT QtLocalizedStrings final : public LocalizedStrings {
 public:
  // The translation context of every key.
  static constexpr const char* context = "Quillantra";

  [[nodiscard]] std::optional<std::string> lookUp(std::string_view key,
                                                  std::string_view comment) const override;
};

// The base name of the compiled catalogues: quillantra_de.qm and so on.
inline constexpr const char* translationCatalogueName = "quillantra";

// Installs QtLocalizedStrings as the process's table and, when directory holds a catalogue
// for the locale (quillantra_<language>.qm), a translator for it on the application, which
// must exist; Qt's own catalogue for the locale (qtbase_<language>.qm, where Qt keeps its
// translations) is installed too, so that Qt's dialogs and controls speak the same language.
// Returns whether our catalogue was loaded. Call on the user-interface thread.
QUILLANTRA_EXPORT bool installQtLocalizedStrings(const QLocale& locale, const QString& directory);

}  // namespace quillantra
