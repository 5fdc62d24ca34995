// SPDX-License-Identifier: MIT
#pragma once

// For a host that knows its own version: a note when a plugin was written for a later major
// version of the app. Only a note; it never keeps a plugin from being enabled or run.

#include <optional>
#include <string>

#include "quillantra/export.h"
#include "quillantra/version/version.h"

namespace quillantra {

// "Written for app version 3.0.0; this is 2.4.0" (localised) when the plugin's appVersion has
// a higher major version than the host's; otherwise nothing.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<std::string> appVersionNote(
    const Version& pluginAppVersion, const Version& hostVersion);

}  // namespace quillantra
