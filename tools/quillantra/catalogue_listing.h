// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/store/plugin_store.h"

namespace quillantra::tool {

// The overview of the store as the management screen builds it: one view model per state,
// grouped and sorted by title; equal titles in identifier order, so the output is stable.
[[nodiscard]] PluginOverviewViewModel overviewOf(const PluginStore& store);

// The groups as the plugin list shows them: "Enabled Plugins" always, "Plugins with Warnings"
// and "Disabled Plugins" only when not empty, titles localised; below each title one line per
// plugin: label, version, release date, inputs, outputs and identifier, separated by " | ",
// followed by the plugin's lines of linesBelow (what changed in it, say), indented further.
using LinesBelow = std::unordered_map<PluginIdentifier, std::vector<std::string>>;
[[nodiscard]] std::string catalogueText(const PluginOverviewViewModel& overview,
                                        const LinesBelow& linesBelow = {});

// {"enabled": [...], "broken": [...], "disabled": [...]}, each item {"id", "label", "title",
// "authors", "description", "version", "releaseDate", "isDeletable", "enablement", "inputs",
// "outputs"}, inputs and outputs as display texts.
[[nodiscard]] nlohmann::ordered_json catalogueJson(const PluginOverviewViewModel& overview);

}  // namespace quillantra::tool
