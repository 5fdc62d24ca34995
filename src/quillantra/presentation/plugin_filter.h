// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "quillantra/export.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra {

// True when every word of the query (split at white space) occurs in the plugin's title, one
// of its authors or its description, compared without regard to case and in NFC. An empty or
// blank query matches every plugin.
[[nodiscard]] QUILLANTRA_EXPORT bool matchesFilter(const PluginViewModel& plugin,
                                                   std::string_view query);

// The overview with only the plugins that match, each group keeping its order.
[[nodiscard]] QUILLANTRA_EXPORT PluginOverviewViewModel
filtered(const PluginOverviewViewModel& overview, std::string_view query);

}  // namespace quillantra
