// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/presentation/sortable.h"
#include "quillantra/presentation/plugin_view_model.h"
#include "quillantra/store/plugin_store.h"

namespace quillantra {

// The plugins of the management screen in its three groups, each sorted.
class QUILLANTRA_EXPORT PluginOverviewViewModel {
 public:
  // True when the first view model belongs before the second; a strict weak ordering.
  using SortOrder =
      std::function<bool(const PluginViewModel& first, const PluginViewModel& second)>;

  // Partitions by enablement, keeping the given order in each group, then sorts each group
  // stably by sortOrder, which is not kept; an empty sortOrder leaves the given order.
  PluginOverviewViewModel(std::vector<PluginViewModel> pluginViewModels,
                          const SortOrder& sortOrder);

  // What the management screen shows of a store: one view model per state, grouped, each group
  // sorted by sortOrder (by title unless told otherwise) with ties in identifier order, so that
  // the screen does not reorder between rebuilds of the store.
  [[nodiscard]] static PluginOverviewViewModel of(const PluginStore& store,
                                                  const SortOrder& sortOrder = byTitle);

  // The enabled plugins without warnings, sorted.
  [[nodiscard]] const std::vector<PluginViewModel>& enabled() const { return enabled_; }
  // Those that need re-enabling; shown as "Plugins with Warnings".
  [[nodiscard]] const std::vector<PluginViewModel>& broken() const { return broken_; }
  // The plugins that are not enabled, sorted.
  [[nodiscard]] const std::vector<PluginViewModel>& disabled() const { return disabled_; }

  bool operator==(const PluginOverviewViewModel&) const = default;

 private:
  std::vector<PluginViewModel> enabled_;
  std::vector<PluginViewModel> broken_;
  std::vector<PluginViewModel> disabled_;
};

}  // namespace quillantra
