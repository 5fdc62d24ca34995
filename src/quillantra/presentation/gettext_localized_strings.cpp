// SPDX-License-Identifier: MIT
#include "quillantra/presentation/gettext_localized_strings.h"

#include <libintl.h>

namespace quillantra {

GettextLocalizedStrings::GettextLocalizedStrings(std::string textDomain,
                                                 const std::string& localeDirectory)
    : textDomain_(std::move(textDomain)) {
  if (!localeDirectory.empty()) bindtextdomain(textDomain_.c_str(), localeDirectory.c_str());
  bind_textdomain_codeset(textDomain_.c_str(), "UTF-8");
}

std::optional<std::string> GettextLocalizedStrings::lookUp(std::string_view key,
                                                           std::string_view) const {
  // gettext keys are C strings: a key with an embedded NUL cannot be in a catalogue, and the
  // empty key would fetch the catalogue's header.
  if (key.empty() || key.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string msgid(key);
  const char* text = dgettext(textDomain_.c_str(), msgid.c_str());
  // Without a translation gettext hands back the very pointer it was given.
  if (text == nullptr || text == msgid.c_str()) return std::nullopt;
  return std::string(text);
}

}  // namespace quillantra
