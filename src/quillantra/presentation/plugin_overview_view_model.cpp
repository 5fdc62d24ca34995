#include "quillantra/presentation/plugin_overview_view_model.h"

#include <algorithm>

namespace quillantra {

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
  for (auto* group : {&enabled_, &broken_, &disabled_}) {
    std::stable_sort(group->begin(), group->end(), sortOrder);
  }
}

}  // namespace quillantra
