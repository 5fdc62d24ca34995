#pragma once

#include "quillantra/export.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/plugin_type.h"

namespace quillantra {

// A plugin that the host has loaded, with its type; what the store is built from.
class QUILLANTRA_EXPORT AvailablePlugin {
 public:
  AvailablePlugin(Plugin plugin, PluginType type) : plugin_(std::move(plugin)), type_(type) {}

  [[nodiscard]] const Plugin& plugin() const { return plugin_; }
  [[nodiscard]] PluginType type() const { return type_; }
  [[nodiscard]] PluginIdentifier id() const { return plugin_.id(); }

  bool operator==(const AvailablePlugin&) const = default;

 private:
  Plugin plugin_;
  PluginType type_;
};

}  // namespace quillantra
