// SPDX-License-Identifier: MIT
#include "quillantra/presentation/plugin_table_item.h"

#include "quillantra/presentation/localized_strings.h"

namespace quillantra {

// Flattens a grouped overview into list rows and maps rows back to plugins. pluginTableItems emits
// each header followed by its plugins. selectedPluginIdentifier relies on itemAt for the bounds
// check, and selectionAfterReplace applies it to the old rows before searching the new ones. A row
// number has meaning only together with the vector it belongs to.
std::string PluginTableItem::text() const {
  if (const auto* model = pluginViewModel()) return model->label();
  return std::get<Group>(value_).title;
}

std::vector<PluginTableItem> pluginTableItems(const PluginOverviewViewModel& overview) {
  std::vector<PluginTableItem> items;
  // The 3 allows for all three headers. It is an upper bound, as an empty broken or disabled group
  // adds none.
  items.reserve(3 + overview.enabled().size() + overview.broken().size() +
                overview.disabled().size());
  const auto add = [&items](std::string title, const std::vector<PluginViewModel>& plugins) {
    items.push_back(PluginTableItem::group(std::move(title)));
    for (const auto& plugin : plugins) items.push_back(PluginTableItem::plugin(plugin));
  };
  add(localizedString("Enabled Plugins", "Group title of enabled items in the list of plugins"),
      overview.enabled());
  if (!overview.broken().empty()) {
    add(localizedString("Plugins with Warnings",
                        "Group title of enabled items in the list of plugins with warnings"),
        overview.broken());
  }
  if (!overview.disabled().empty()) {
    add(localizedString("Disabled Plugins", "Group title of disabled items in the list of plugins"),
        overview.disabled());
  }
  return items;
}

const PluginTableItem* itemAt(const std::vector<PluginTableItem>& items, std::ptrdiff_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= items.size()) return nullptr;
  // Points into `items`, so it is valid only while that vector lives and is not reallocated.
  return &items[static_cast<std::size_t>(row)];
}

std::optional<PluginIdentifier> selectedPluginIdentifier(const std::vector<PluginTableItem>& items,
                                                         std::ptrdiff_t selectedRow) {
  const PluginTableItem* item = itemAt(items, selectedRow);
  if (item == nullptr) return std::nullopt;
  if (const auto* model = item->pluginViewModel()) return model->id();
  return std::nullopt;
}

SelectionAfterReplace selectionAfterReplace(const std::vector<PluginTableItem>& oldItems,
                                            std::ptrdiff_t selectedRow,
                                            const std::vector<PluginTableItem>& newItems) {
  const auto remembered = selectedPluginIdentifier(oldItems, selectedRow);
  // No selection or a selected header gives the default result, `unchanged` with row -1.
  if (!remembered) return {};
  for (std::size_t row = 0; row < newItems.size(); ++row) {
    const auto* model = newItems[row].pluginViewModel();
    // Headers have no view model and are skipped. If the plugin was at row 2 and a new one now
    // precedes it, the result is `select` with row 3.
    if (model != nullptr && model->id() == *remembered) {
      return {SelectionAfterReplace::Kind::select, static_cast<std::ptrdiff_t>(row)};
    }
  }
  return {SelectionAfterReplace::Kind::clear, -1};
}

}  // namespace quillantra
