#pragma once

#include <optional>
#include <variant>

#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/presentation/plugin_overview_view_model.h"
#include "quillantra/presentation/plugin_view_model.h"

namespace quillantra {

// What the detail area of the plugin list shows: one plugin, or the empty placeholder.
class PluginListContent {
 public:
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  using Value = std::variant<PluginViewModel, Empty>;

  [[nodiscard]] static PluginListContent plugin(PluginViewModel model) {
    return PluginListContent(std::move(model));
  }
  [[nodiscard]] static PluginListContent empty() { return PluginListContent(Empty{}); }

  // The content for a reported selection: the first view model of the overview (enabled,
  // then broken, then disabled) with the identifier, taken from the overview rather than from
  // the table row; empty when no identifier is given or the overview no longer holds it.
  [[nodiscard]] static PluginListContent forSelection(
      const PluginOverviewViewModel& overview, const std::optional<PluginIdentifier>& identifier);

  [[nodiscard]] const Value& value() const { return value_; }
  [[nodiscard]] const PluginViewModel* pluginViewModel() const {
    return std::get_if<PluginViewModel>(&value_);
  }
  [[nodiscard]] bool isEmpty() const { return std::holds_alternative<Empty>(value_); }

  bool operator==(const PluginListContent&) const = default;

 private:
  explicit PluginListContent(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace quillantra
