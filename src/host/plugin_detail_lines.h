// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/host/plugin_folders.h"
#include "quillantra/store/plugin_state.h"
#include "quillantra/version/version.h"

namespace quillantra {

// What a host window shows about a plugin beside the library's detail, one line each, in
// order: where a user plugin came from ("Signed by NAME", "Signed by an unknown key (…)", "Not
// signed", from the provenance files of the user folders); for a host that gives its own
// version, the note on a plugin written for a later major version; and for a plugin that needs
// re-enabling, what changed in each of its files since it was enabled (from the side file of
// the record file). Texts are localised.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<std::string> pluginDetailLines(
    const PluginState& state, const PluginFolders& folders,
    const std::vector<std::string>& userFolders, const std::string& recordFile,
    const std::optional<Version>& hostVersion);

}  // namespace quillantra
