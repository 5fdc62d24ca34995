// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_overview_view_model.h"

#include <algorithm>
#include <expected>
#include <variant>

#include "quillantra/text/internal/unicode_text.h"

namespace quillantra {

namespace {

// Sorts positions rather than the view models themselves, so that each of them moves once.
void sortStably(std::vector<PluginViewModel>& group,
                const PluginOverviewViewModel::SortOrder& sortOrder) {
  std::vector<std::size_t> order(group.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sortOrder(group[a], group[b]); });
  std::vector<PluginViewModel> sorted;
  sorted.reserve(group.size());
  for (const std::size_t index : order) sorted.push_back(std::move(group[index]));
  group = std::move(sorted);
}

}  // namespace

PluginOverviewViewModel::PluginOverviewViewModel(std::vector<PluginViewModel> pluginViewModels,
                                                 const SortOrder& sortOrder) {
  for (auto& viewModel : pluginViewModels) {
    switch (viewModel.enablement()) {
      case PluginViewModel::Enablement::enabled:
        enabled_.push_back(std::move(viewModel));
        break;
      case PluginViewModel::Enablement::needsReenabling:
        broken_.push_back(std::move(viewModel));
        break;
      case PluginViewModel::Enablement::disabled:
        disabled_.push_back(std::move(viewModel));
        break;
    }
  }
  if (!sortOrder) return;
  for (auto* group : {&enabled_, &broken_, &disabled_}) sortStably(*group, sortOrder);
}

PluginOverviewViewModel PluginOverviewViewModel::of(const PluginStore& store,
                                                    const SortOrder& sortOrder) {
  // Identifier order first, which the stable sort by sortOrder keeps among equals. Comparing
  // identifiers cannot fail; the store's interface allows for orders that can.
  auto states = store.sorted([](const PluginState& a, const PluginState& b) {
    return std::expected<bool, std::monostate>(textCompare(a.id().rawValue(), b.id().rawValue()) <
                                               0);
  });
  std::vector<PluginViewModel> models;
  if (states) {
    models.reserve(states->size());
    for (const PluginState& state : *states) models.push_back(PluginViewModel::from(state));
  }
  return PluginOverviewViewModel(std::move(models), sortOrder);
}

}  // namespace quillantra
