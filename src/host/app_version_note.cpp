// SPDX-License-Identifier: MIT
#include "quillantra/host/app_version_note.h"

#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

std::optional<std::string> appVersionNote(const Version& pluginAppVersion,
                                          const Version& hostVersion) {
  if (pluginAppVersion.major() <= hostVersion.major()) return std::nullopt;
  // Two placeholders in a fixed order: "%1$@" is the plugin's version, "%2$@" the host's; a
  // translation may put them either way round. Each is replaced in one pass, so a version's own
  // text is never taken for a placeholder.
  const std::string format = localizedString(
      "Written for app version %1$@; this is %2$@",
      "Note below a plugin written for a later app: %1$@ is the version the plugin was written "
      "for, %2$@ the version of this app");
  const std::string first = pluginAppVersion.string();
  const std::string second = hostVersion.string();
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    if (format.compare(i, 4, "%1$@") == 0) {
      out += first;
      i += 4;
    } else if (format.compare(i, 4, "%2$@") == 0) {
      out += second;
      i += 4;
    } else {
      out += format[i++];
    }
  }
  return out;
}

}  // namespace quillantra
