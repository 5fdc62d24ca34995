// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <variant>

#include "quillantra/export.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra {

// What the detail area of the plugin list shows: one plugin, or the empty placeholder.
class QUILLANTRA_EXPORT PluginListContent {
 public:
  // The placeholder: no plugin to show.
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  // One plugin, or the placeholder.
  using Value = std::variant<PluginViewModel, Empty>;

  // The detail of `model`.
  [[nodiscard]] static PluginListContent plugin(PluginViewModel model) {
    return PluginListContent(std::move(model));
  }
  // The placeholder.
  [[nodiscard]] static PluginListContent empty() { return PluginListContent(Empty{}); }

  // The content for a reported selection: the first view model of the overview (enabled,
  // then broken, then disabled) with the identifier, taken from the overview rather than from
  // the table row; empty when no identifier is given or the overview no longer holds it.
  [[nodiscard]] static PluginListContent forSelection(
      const PluginOverviewViewModel& overview, const std::optional<PluginIdentifier>& identifier);

  // One plugin, or the placeholder.
  [[nodiscard]] const Value& value() const { return value_; }
  // The plugin shown; null for the placeholder.
  [[nodiscard]] const PluginViewModel* pluginViewModel() const {
    return std::get_if<PluginViewModel>(&value_);
  }
  // Whether this is the placeholder.
  [[nodiscard]] bool isEmpty() const { return std::holds_alternative<Empty>(value_); }

  bool operator==(const PluginListContent&) const = default;

 private:
  explicit PluginListContent(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace quillantra
