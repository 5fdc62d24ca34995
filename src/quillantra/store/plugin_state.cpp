// SPDX-License-Identifier: MIT
#include "quillantra/store/plugin_state.h"

namespace quillantra {

// Copies the whole entry and replaces only its state, so the receiver, plugin and type stay
// unchanged.
PluginState PluginState::enabled() const {
  PluginState copy = *this;
  copy.state_ = Installed{plugin_.checksum()};
  return copy;
}

PluginState PluginState::disabled() const {
  PluginState copy = *this;
  copy.state_ = Available{};
  return copy;
}

}  // namespace quillantra
