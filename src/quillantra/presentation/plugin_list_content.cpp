// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_list_content.h"

namespace quillantra {

// Turns a selected identifier into detail content by scanning the overview's groups in turn; the
// first match wins, so the group order in the loop decides between duplicates.
PluginListContent PluginListContent::forSelection(
    const PluginOverviewViewModel& overview, const std::optional<PluginIdentifier>& identifier) {
  if (!identifier) return empty();
  for (const auto* group : {&overview.enabled(), &overview.broken(), &overview.disabled()}) {
    for (const auto& model : *group) {
      if (model.id() == *identifier) return plugin(model);
    }
  }
  return empty();
}

}  // namespace quillantra
