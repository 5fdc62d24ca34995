// SPDX-License-Identifier: MIT
#include "quillantra/presentation/event_handler_forwarding.h"

namespace quillantra {

// The base is copied first: a handler that replaces the forwarder's base while it runs stays
// alive until it returns.
void EventHandlerForwarding::enablePlugin(const PluginIdentifier& identifier) {
  if (auto base = base_) base->enablePlugin(identifier);
}
void EventHandlerForwarding::disablePlugin(const PluginIdentifier& identifier) {
  if (auto base = base_) base->disablePlugin(identifier);
}
void EventHandlerForwarding::installPlugin(const PluginIdentifier& identifier) {
  if (auto base = base_) base->installPlugin(identifier);
}
void EventHandlerForwarding::uninstallPlugin(const PluginIdentifier& identifier) {
  if (auto base = base_) base->uninstallPlugin(identifier);
}

}  // namespace quillantra
