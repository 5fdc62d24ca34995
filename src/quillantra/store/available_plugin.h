// SPDX-License-Identifier: MIT
#pragma once

#include "quillantra/export.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/plugin_type.h"

namespace quillantra {

// A plugin that the host has loaded, with its type; what the store is built from.
class QUILLANTRA_EXPORT AvailablePlugin {
 public:
  // The loaded `plugin` of type `type`.
  AvailablePlugin(Plugin plugin, PluginType type) : plugin_(std::move(plugin)), type_(type) {}

  // The loaded plugin.
  [[nodiscard]] const Plugin& plugin() const { return plugin_; }
  // Built in, or installed by the user.
  [[nodiscard]] PluginType type() const { return type_; }
  // The plugin's identifier.
  [[nodiscard]] PluginIdentifier id() const { return plugin_.id(); }

  bool operator==(const AvailablePlugin&) const = default;

 private:
  Plugin plugin_;
  PluginType type_;
};

}  // namespace quillantra
