// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra {

// One row of the plugin list: a group header carrying its title, or a plugin.
class QUILLANTRA_EXPORT PluginTableItem {
 public:
  // A group header.
  struct Group {
    // The group's title, as shown.
    std::string title;
    bool operator==(const Group&) const = default;
  };
  // A group header or a plugin.
  using Value = std::variant<Group, PluginViewModel>;

  // The header of a group titled `title`.
  [[nodiscard]] static PluginTableItem group(std::string title) {
    return PluginTableItem(Group{std::move(title)});
  }
  // The row of `plugin`.
  [[nodiscard]] static PluginTableItem plugin(PluginViewModel plugin) {
    return PluginTableItem(std::move(plugin));
  }

  // A group header or a plugin.
  [[nodiscard]] const Value& value() const { return value_; }
  // Whether this is a group header.
  [[nodiscard]] bool isGroup() const { return std::holds_alternative<Group>(value_); }
  // The plugin of a plugin row; none for a group row.
  [[nodiscard]] const PluginViewModel* pluginViewModel() const {
    return std::get_if<PluginViewModel>(&value_);
  }
  // The group title, or the plugin's label (its title with the warning marker when it needs
  // re-enabling).
  [[nodiscard]] std::string text() const;

  bool operator==(const PluginTableItem&) const = default;

 private:
  explicit PluginTableItem(Value value) : value_(std::move(value)) {}
  Value value_;
};

// The rows of an overview: always the "Enabled Plugins" header and the enabled plugins, then
// the "Plugins with Warnings" header with those that need re-enabling and the "Disabled
// Plugins" header with the disabled ones, each of these two only when its group has members.
// The group titles are looked up in the installed localised strings on every call.
[[nodiscard]] QUILLANTRA_EXPORT std::vector<PluginTableItem> pluginTableItems(
    const PluginOverviewViewModel& overview);

// The item of a row; none for a row outside the items (the -1 of no selection included).
[[nodiscard]] QUILLANTRA_EXPORT const PluginTableItem* itemAt(
    const std::vector<PluginTableItem>& items, std::ptrdiff_t row);

// The plugin of a selected row; none when no row or a group row is selected.
[[nodiscard]] QUILLANTRA_EXPORT std::optional<PluginIdentifier> selectedPluginIdentifier(
    const std::vector<PluginTableItem>& items, std::ptrdiff_t selectedRow);

// What happens to the table's selection when its rows are replaced.
struct QUILLANTRA_EXPORT SelectionAfterReplace {
  // What to do with the selection.
  enum class Kind {
    unchanged,  // nothing was remembered: the table's selection is left as it is
    select,     // select exactly `row`
    clear,      // the remembered plugin is gone: no row stays selected
  };
  // What to do with the selection.
  Kind kind = Kind::unchanged;
  // The row to select, for `select`; -1 otherwise.
  std::ptrdiff_t row = -1;

  bool operator==(const SelectionAfterReplace&) const = default;
};

// The selection follows the plugin, not the row index: a plugin row selected before the
// replacement is selected again at the first new row holding the same plugin.
[[nodiscard]] QUILLANTRA_EXPORT SelectionAfterReplace
selectionAfterReplace(const std::vector<PluginTableItem>& oldItems, std::ptrdiff_t selectedRow,
                      const std::vector<PluginTableItem>& newItems);

}  // namespace quillantra
