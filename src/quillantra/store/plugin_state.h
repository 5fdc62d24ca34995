// SPDX-License-Identifier: MIT
#pragma once

#include <variant>

#include "quillantra/checksum/checksum.h"
#include "quillantra/export.h"
#include "quillantra/plugin/plugin.h"
#include "quillantra/plugin/plugin_identifier.h"
#include "quillantra/store/plugin_type.h"

namespace quillantra {

// One plugin of the catalogue: the loaded plugin, its type, and whether the user has enabled
// it. The plugin and type are fixed; the state changes by assignment.
class QUILLANTRA_EXPORT PluginState {
 public:
  // Enabled by the user; the checksum is the plugin folder's as it was when enabled. When it
  // differs from the plugin's current checksum the plugin needs re-enabling.
  struct Installed {
    // The plugin folder's checksum when the plugin was enabled.
    Checksum checksum;
    bool operator==(const Installed&) const = default;
  };
  // Known but not enabled.
  struct Available {
    bool operator==(const Available&) const = default;
  };
  // Enabled or not.
  using State = std::variant<Installed, Available>;

  // The catalogue entry of `plugin` of type `type` in `state`.
  PluginState(Plugin plugin, PluginType type, State state)
      : plugin_(std::move(plugin)), type_(type), state_(std::move(state)) {}

  // The loaded plugin.
  [[nodiscard]] const Plugin& plugin() const { return plugin_; }
  // Built in, or installed by the user.
  [[nodiscard]] PluginType type() const { return type_; }
  // Enabled (with its checksum then) or not.
  [[nodiscard]] const State& state() const { return state_; }
  // Enables or disables the entry.
  void setState(State state) { state_ = std::move(state); }

  // The plugin's identifier.
  [[nodiscard]] PluginIdentifier id() const { return plugin_.id(); }
  // The type's, whatever the state.
  [[nodiscard]] bool isDeletable() const { return quillantra::isDeletable(type_); }

  // A copy installed with the plugin's current checksum, which accepts the files as they are.
  [[nodiscard]] PluginState enabled() const;
  // A copy that is available; a recorded checksum is dropped.
  [[nodiscard]] PluginState disabled() const;

  bool operator==(const PluginState&) const = default;

 private:
  Plugin plugin_;
  PluginType type_;
  State state_;
};

}  // namespace quillantra
